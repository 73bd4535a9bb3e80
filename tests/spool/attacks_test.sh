#!/usr/bin/env bash
# The real setuid vlspool, run by unprivileged users (nobody, and a uid that
# has no passwd entry) against root's jobs and another user's: every attack
# is refused and no spool file changes; then, what a victim sees when a user
# stalls the queue, tries to shape a job by running the dispatch, squats a
# job name or a dead sender's pid, or plants files where the spooler reads
# them.
source "$(dirname "$0")/e2e_lib.sh"

setup_home
as 0 $V -add "echo root job" 1 To From rootjob >/dev/null 2>&1
as 0 sh -c "printf 'STATUS: INITIALIZE\nPROCID: 1\n' > $H/send/status/rootjob; echo data > $H/send/data/rootjob"
# A root process with a pid an attacker could write into a status file.
as 0 sh -c 'sleep 900 >/dev/null 2>&1 & echo $! > /srv/vl/victim.pid'
victim=$(cat "$ROOT/victim.pid")
mkdir -p "$ROOT/evil"
printf '#!/bin/sh\ntouch /srv/vl/evil/ran-as-$(id -u)\n' > "$ROOT/evil/sort"
cp "$ROOT/evil/sort" "$ROOT/evil/sh"
chmod 755 "$ROOT/evil" "$ROOT/evil/sort" "$ROOT/evil/sh"
NL=$'\n'

# name | exit | text | command (run as the attacker)
attacks=(
  "del another's job|13|belongs to another user|$V -del rootjob"
  "stat another's job|13|belongs to another user|$V -stat rootjob 7"
  "tries another's job|13|belongs to another user|$V -tries rootjob 0"
  "send another's job|13|belongs to another user|$V -send rootjob"
  "purge another's jobs|0||$V -purge 1 7 12"
  "take over a job name|1|Failed! Can't create $H/spool/rootjob|$V -add evil 1 t f rootjob"
  "job name leaving the directory|1|Failed! Can't create|$V -add evil 1 t f ../../etc/evil"
  "job name of the queue|1|Failed! Can't create $H/spool/queue|$V -add evil 1 t f queue"
  "job name of the lock|1|Failed! Can't create|$V -add evil 1 t f lock"
  "job name with a line feed|1|Failed! Can't create|$V -add evil 1 t f \$'a\\nb'"
  "job name with an escape|1|Failed! Can't create|$V -add evil 1 t f \$'a\\eb'"
  "job name with a blank|1|Failed! Can't create|$V -add evil 1 t f 'a b'"
  "empty job name|1|Failed! Can't create|$V -add evil 1 t f ''"
  "kill another's job|13|Only the originator|$V -kill rootjob 1"
  "kill through a path|1|Sorry! No permission|$V -kill ../../../srv/vl/mine $victim"
  "kill with a forged PROCID|1|Sorry! No permission|$V -kill mine $victim"
  "kill init|1|Sorry! No permission|$V -kill mine 1"
  "too few words|1|vlspool usage|$V -stat rootjob"
  "home moved by the environment|0|rootjob|env VL_HOME=/srv/vl/evil PFHOME=/srv/vl/evil $V -list x"
  "kill with a PROCID that wraps to 1|1|Sorry! No permission|$V -kill wrap 1"
  "stat with a status that does not fit|1|vlspool usage|$V -stat rootjob 99999999999"
  "tries with a count that does not fit|1|vlspool usage|$V -tries rootjob 18446744073709551617"
  "list to a full device|1|Can't write the output|$V -list x >/dev/full"
)

for user in 65534 4242; do
  # The attacker's own status file, naming the root process.
  as 0 sh -c "printf 'PROCID: $victim\n' > $H/send/status/mine; chown $user $H/send/status/mine
    printf 'PROCID: 18446744073709551617\n' > $H/send/status/wrap; chown $user $H/send/status/wrap"
  before=$(snapshot)
  for row in "${attacks[@]}"; do
    IFS='|' read -r name want text cmd <<<"$row"
    expect "uid $user: $name" "$want" "$text" as "$user" bash -c "umask 000; $cmd"
    after=$(snapshot)
    [[ $after == "$before" ]] || fail "uid $user: $name changed the spool files: $(diff <(echo "$before") <(echo "$after"))"
  done
  kill -0 "$victim" 2>/dev/null || fail "uid $user: the root process was signalled"
  [[ -z $(ls "$ROOT/evil" | grep ran-as) ]] || fail "uid $user: a program from the caller's PATH ran"
done

# Names cannot forge a second line: exactly one line more, nine fields each.
lines_before=$(queue | wc -l)
expect "forged line in a name" 0 "" as 65534 $V -add "echo x" 1 "to" "x${NL}1	1	0	5	0	0	A" own
[[ $(queue | wc -l) == $((lines_before + 1)) ]] || fail "a name added a line: $(queue)"
awk -F'\t' 'NF != 9 { bad = 1 } END { exit bad }' "$HOST_H/spool/queue" || fail "a line without nine fields: $(queue)"
[[ $(awk -F'\t' '$9 == "own" { print $5 }' "$HOST_H/spool/queue") == 65534 ]] || fail "the job's uid is not the adder's"

# The owner may change and delete their own job.
expect "owner stat" 0 "BEFORE: status=1" as 65534 $V -stat own 8
expect "owner tries" 0 "" as 65534 $V -tries own 2
expect "owner del" 0 "FOUND IT" as 65534 $V -del own

# Modes are the spooler's own, whatever the caller's umask.
rm -f "$HOST_H/spool/lock"
expect "add with umask 000" 0 "" as 4242 sh -c "umask 000; $V -add 'echo x' 1 t f mode"
modes=$(cd "$HOST_H/spool" && stat -c '%n %a %U' queue mode lock)
[[ $modes == $'queue 644 root\nmode 600 root\nlock 600 root' ]] || fail "modes: $modes"

# A spool directory or queue that others can write: the spooler refuses to run.
chmod 777 "$HOST_H/spool"
expect "writable spool directory" 1 "Unsafe spool directory" as 65534 $V -list x
chmod 755 "$HOST_H/spool"
chmod 666 "$HOST_H/spool/queue"
expect "writable queue" 1 "Unsafe spool directory or queue" as 65534 $V -list x
chmod 644 "$HOST_H/spool/queue"
chown 65534 "$HOST_H/spool/queue"
expect "queue of another owner" 1 "Unsafe" as 65534 $V -list x
chown 0 "$HOST_H/spool/queue"
expect "no /etc/Vostrel" 1 "Can't open /etc/Vostrel" "$SANDBOX" --root "$ROOT" --no-vostrel --as-nobody -- $V -list x
expect "relative home" 1 "Can't open /etc/Vostrel" "$SANDBOX" --root "$ROOT" --vostrel "srv/vl/home" --as-nobody -- $V -list x

# === what a victim sees ======================================================
as 0 kill "$victim" 2>/dev/null || true
setup_home
ASAN=0
ldd "$HOST_H/bin/vlspool" 2>/dev/null | grep -q libasan && ASAN=1
job_of() { awk -F'\t' -v j="$1" '$9 == j' "$HOST_H/spool/queue"; }
# user_job NAME CMD RUNNER...: CMD queued as job NAME, its data file made,
# by the user RUNNER... (as_victim, or as UID) runs commands as.
user_job() {
  local name=$1 cmd=$2; shift 2
  "$@" sh -c "echo data > $H/send/data/$name"
  expect "add $name" 0 "" "$@" $V -add "$cmd" 1 t f "$name"
}
victim_job() { user_job "$1" "$2" as_victim; }

# A reader that does not read, or a stopped run, holds the lock.
# 1000 lines of another user (over 64 KB) fill the pipe of "-list x | sleep".
for i in $(seq 1 1000); do
  printf '01\t01\t00\t00\t65534\t1700000000\t%s\t%s\tfill%03d\n' "$(printf 'F%.0s' {1..20})" "$(printf 'T%.0s' {1..20})" "$i"
done >> "$HOST_H/spool/queue"
(( $(stat -c %s "$HOST_H/spool/queue") > 65536 )) || fail "the queue is too short to fill a pipe"
victim_job own "true"
as 65534 bash -c "sh -c 'echo \$\$ > /tmp/list.pid; exec $V -list x' | sleep 60" & reader=$!
# The listing is under way once the run sleeps writing into the full pipe.
blocked=""
for _ in $(seq 300); do
  p=$(cat "$ROOT/tmp/list.pid" 2>/dev/null) || true
  [[ -n $p && $(cat "/proc/$p/wchan" 2>/dev/null) == *pipe_write ]] && blocked=$p && break
  sleep 0.1
done
[[ -n $blocked ]] || fail "the listing never filled its pipe"
expect "stat while a reader holds the listing" 0 "BEFORE: status=1" as_victim timeout 30 $V -stat own 1
kill "$reader" 2>/dev/null; wait "$reader" 2>/dev/null || true
# A run stopped by its terminal (SIGTSTP) while it holds the lock: it stops
# only after the lock is free. The job signals that the run is in its pause.
victim_job pause "echo x > /tmp/paused"
as 0 sh -c "echo \$\$ > /tmp/pause.pid; exec $V -check pause" >/dev/null 2>&1 & checker=$!
wait_for_file "$ROOT/tmp/paused"
run=$(cat "$ROOT/tmp/pause.pid")
kill -TSTP "$run" || fail "no run to stop"
expect "stat while a run is stopped" 0 "BEFORE: status=13" as_victim timeout 30 $V -stat pause 7
kill -CONT "$run" 2>/dev/null || true; wait "$checker" 2>/dev/null || true

# Files of other users are read only in bounded pieces: a 4 GB status file
# of one's own job, and a 4 GB modem status file, cost the dispatch nothing.
if [[ $ASAN == 0 ]]; then
  user_job huge "true" as 65534
  as 0 $V -stat huge 13 >/dev/null 2>&1
  plant 65534 $H/send/status/huge 'PROCID: 1\n' && plant 65534 $H/tmp/lock ''
  as 0 truncate -s 4G $H/send/status/huge $H/tmp/lock
  expect "check under a memory limit" 0 "" as 0 bash -c "ulimit -v 400000; $V -check huge"
  as 0 rm -f "$H/send/status/huge" "$H/tmp/lock"
fi

# The user who runs the check shapes the victim's job. A job runs
# only in its owner's context or root's: another user's check starts none of
# the victim's jobs, whatever that user's process carries (each row sets one
# thing before the setuid exec), and leaves it for root's check.
victim_job shape '{ umask; awk "/open files|processes/ { print \$4 }" /proc/self/limits; nice; echo "TZ=${TZ-} LANG=${LANG-}"; } > /tmp/rec-shape'
PRCTL='perl -e '"'"'require "syscall.ph"; syscall(&SYS_prctl, 29, 40_000_000_000, 0, 0, 0) == 0 or die "prctl: $!"; exec @ARGV'"'"
KEYS='perl -e '"'"'require "syscall.ph"; my ($n, $t, $d, $p) = ("vlatk", "user", "vlkey", "attacker"); syscall(&SYS_keyctl, 1, $n) >= 0 or die "keyctl: $!"; syscall(&SYS_add_key, $t, $d, $p, 8, -3) >= 0 or die "add_key: $!"; exec @ARGV'"'"
# name | what the attacker's shell does before it runs vlspool (the command follows)
shapes=(
  "umask, limits, nice and locale|umask 000; ulimit -S -n 40; ulimit -S -u 1; exec nice -n 7 env TZ=Pacific/Chatham LANG=C.UTF-8"
  "timer slack of 40 s|exec $PRCTL"
  "oom_score_adj 900|echo 900 > /proc/self/oom_score_adj; exec"
  "a session keyring with a key|exec $KEYS"
  "hard limits lowered|ulimit -n 33; ulimit -t 7; ulimit -s 1000; exec"
)
for row in "${shapes[@]}"; do
  IFS='|' read -r name prep <<<"$row"
  expect "another user's check with $name: the job by name" 13 "belongs to another user" \
    as 65534 bash -c "$prep $V -check shape"
  expect "another user's check with $name: every job" 55 "of another user is next" \
    as 65534 bash -c "$prep $V -check all"
  [[ $(job_of shape | cut -f1-3) == $'01\t01\t00' && ! -e $ROOT/tmp/rec-shape ]] ||
    fail "$name: another user's check started the victim's job: $(job_of shape)"
done
# Root's check (the administrator's cron) starts it, with none of its own
# caller's umask, limits, nice value or locale.
expect "root's check with its umask, limits, nice and locale" 0 "" \
  as 0 bash -c "umask 000; ulimit -S -n 40; exec nice -n 7 env TZ=Pacific/Chatham LANG=C.UTF-8 $V -check shape"
wait_for_file "$ROOT/tmp/rec-shape"
mapfile -t rec < "$ROOT/tmp/rec-shape" 2>/dev/null || rec=()
[[ ${rec[0]:-} == 0022 ]] || fail "the checker's umask reached the job: ${rec[*]}"
[[ ${rec[2]:-40} != 40 ]] || fail "the checker's limits reached the job: ${rec[*]}"
[[ ${rec[3]:-} == 0 ]] || fail "the checker's nice value reached the job: ${rec[*]}"
[[ ${rec[4]:-} == "TZ= LANG=" ]] || fail "the checker's locale reached the job: ${rec[*]}"
# A timer set before exec would end the run where the caller aims it.
user_job timed "true" as 65534
expect "check with a timer set before exec" 0 "" \
  as 65534 perl -MTime::HiRes=setitimer,ITIMER_REAL -e 'setitimer(ITIMER_REAL, 0.5); exec @ARGV' $V -check timed
[[ $(job_of timed | cut -f1-3) == $'13\t01\t01' ]] || fail "timed job: $(job_of timed)"

# A cgroup the checker owns (as systemd delegates one to each logged-in
# user) cannot freeze the spooler while it holds the run lock: it leaves for
# process 1's cgroup first. Where this machine gives no cgroup2 to delegate,
# the rows are skipped.
CG_MOUNT=$(awk '$9 == "cgroup2" { print $5; exit }' /proc/self/mountinfo)
CG=""
if [[ -n $CG_MOUNT && $(awk -F: '$1 == 0 { print $3 }' /proc/1/cgroup) == / ]] && mkdir "$CG_MOUNT/vlatk$$" 2>/dev/null; then
  CG=$CG_MOUNT/vlatk$$
  [[ -e $CG/cgroup.freeze ]] || { rmdir "$CG"; CG=""; }
fi
if [[ -n $CG ]]; then
  chown 65534 "$CG" "$CG/cgroup.procs" "$CG/cgroup.freeze"
  in_cg() { echo "$BASHPID" > "$CG/cgroup.procs" && "$@"; }
  user_job atkown "echo x > /tmp/atk-locked" as 65534
  victim_job cgv "true"
  ( in_cg as 65534 sh -c "echo \$\$ > /tmp/atk.pid; exec $V -check atkown" >/dev/null 2>&1 ) & atk=$!
  wait_for_file "$ROOT/tmp/atk-locked"   # the attacker's run is in its pause under the lock
  expect "the attacker freezes its cgroup" 0 "" as 65534 sh -c "echo 1 > $CG/cgroup.freeze"
  run=$(cat "$ROOT/tmp/atk.pid")
  [[ $(grep '^0::' "/proc/$run/cgroup") == "0::/" ]] || fail "the spooler stayed in the checker's cgroup: $(cat "/proc/$run/cgroup")"
  t0=$(date +%s)
  expect "the victim's command while the attacker's cgroup is frozen" 0 "BEFORE: status=1" as_victim timeout 30 $V -stat cgv 1
  # Waiting for the frozen run would take the lock's ten seconds.
  (( $(date +%s) - t0 < 9 )) || fail "the victim waited $(( $(date +%s) - t0 )) s for a frozen run"
  echo 0 > "$CG/cgroup.freeze"
  wait "$atk" 2>/dev/null || true
  expect "another user's check from a cgroup it owns" 55 "of another user is next" in_cg as 65534 $V -check all
  [[ $(job_of cgv | cut -f1-3) == $'01\t01\t00' ]] || fail "a check from the attacker's cgroup started the victim's job"
  for _ in $(seq 100); do [[ -s $CG/cgroup.procs ]] || break; sleep 0.1; done
  rmdir "$CG" 2>/dev/null || true
  as 0 $V -del cgv atkown >/dev/null 2>&1
else
  echo "skipped: no cgroup2 to delegate here, the cgroup rows"
fi

# A re-sent job is recorded as sent from its earlier run's report.
# Sent once (its status file says so), sent again with "-tries JOB 0"; the
# new run ends before any sender writes (a command failing before sendurant):
# the next check starts it again and never records 7 from the old file.
victim_job resent 'echo run >> /tmp/resent.runs'
plant $VICTIM_UID $H/send/status/resent 'STATUS: INITIALIZE @ 10:00\nPROCID: 1\nSTATUS: SENT 001 of 001 Page(s) DURATION 00:00:40\n'
touch -d '-1 hour' "$HOST_H/send/status/resent"
expect "resent: the sender's report" 0 "" as 0 $V -stat resent 7
expect "resent: sent again" 0 "" as_victim $V -tries resent 0
expect "resent: root's check starts it" 0 "" as 0 $V -check resent
wait_for_file "$ROOT/tmp/resent.runs"
expect "resent: the next check starts it again" 0 "BEFORE: status=13, trycount = 2" as 0 $V -check resent
for _ in $(seq 300); do [[ $(wc -l < "$ROOT/tmp/resent.runs") == 2 ]] && break; sleep 0.1; done
[[ $(job_of resent | cut -f1-3) == $'13\t01\t02' && $(wc -l < "$ROOT/tmp/resent.runs") == 2 ]] ||
  fail "the re-sent job was not started again: $(job_of resent), $(cat "$ROOT/tmp/resent.runs")"

# A dead sender's pid taken by another user's process (a reused id:
# here the attacker's copy of the sender, holding the victim's status file
# open, is named by the file's last PROCID) keeps the job from starting.
victim_job reuse "true"
expect "reuse: dispatched" 0 "" as 0 $V -check reuse
plant $VICTIM_UID $H/send/status/reuse 'STATUS: INITIALIZE @ 10:00\n'
as 65534 bash -c "exec 3< $H/send/status/reuse; echo \$\$ > /tmp/squat.pid; exec $H/bin/sendurant -x atk -s 120" >/dev/null 2>&1 &
squatter=$!
wait_for_file "$ROOT/tmp/squat.pid"
spid=$(cat "$ROOT/tmp/squat.pid")
for _ in $(seq 100); do grep -q "^PROCID: $spid" "$HOST_H/send/status/atk" 2>/dev/null && break; sleep 0.1; done
as_victim sh -c "printf 'PROCID: $spid\n' >> $H/send/status/reuse"
expect "reuse: root's check starts the job again" 0 "BEFORE: status=13, trycount = 2" as 0 $V -check reuse
[[ $(job_of reuse | cut -f1-3) == $'13\t01\t02' ]] || fail "the reused pid held the job back: $(job_of reuse)"
kill "$spid" 2>/dev/null; wait "$squatter" 2>/dev/null || true

# The job runs with its owner's supplementary groups.
as 0 sh -c "echo group-secret > /srv/vl/grpfile; chown root:$VICTIM_GROUP /srv/vl/grpfile; chmod 640 /srv/vl/grpfile"
victim_job grp "cat /srv/vl/grpfile > /tmp/rec-group"
expect "check of a job that needs the owner's group" 0 "" as 0 $V -check grp
wait_for_file "$ROOT/tmp/rec-group"
[[ $(cat "$ROOT/tmp/rec-group" 2>/dev/null) == group-secret ]] || fail "the job lacked its owner's group"

# A squatted job name makes root delete nobody's files but the squatter's.
plant $VICTIM_UID $H/send/status/vfile 'theirs\n' && plant $VICTIM_UID $H/send/log/vfile 'theirs\n'
as 0 sh -c "echo root > $H/send/log/lastlog.ok"
expect "squat vfile" 0 "" as 4242 $V -add "true" 1 t f vfile
expect "delete the squat vfile" 0 "FOUND IT" as 4242 $V -del vfile
# The sender's own log names are no job's.
expect "squat lastlog.ok" 1 "Failed! Can't create" as 4242 $V -add "true" 1 t f lastlog.ok
expect "delete the name lastlog.ok" 0 "Not found!" as 4242 $V -del lastlog.ok
expect "root purges a squat" 0 "" as 0 sh -c "$V -stat vfile 7 >/dev/null 2>&1; $V -purge 7"
[[ -e $HOST_H/send/status/vfile && -e $HOST_H/send/log/vfile && -e $HOST_H/send/log/lastlog.ok ]] ||
  fail "a squat removed other users' files: $(ls "$HOST_H"/send/*)"
expect "squat another's data file name" 1 "Failed! Can't create" as 4242 $V -add "true" 1 t f own

# Kill through a second name of another user's status file.
victim_job vlong "sendurant -x vlong -s 60"
expect "start vlong" 0 "" as 0 $V -check vlong
wait_for_status vlong 06
vpid=$(awk '/^PROCID: / { p = $2 } END { print p }' "$HOST_H/send/status/vlong")
as 0 sh -c "echo data > $H/send/data/hl; chown 65534 $H/send/data/hl"
expect "add hl" 0 "" as 65534 $V -add "true" 1 t f hl
ln "$HOST_H/send/status/vlong" "$HOST_H/send/status/hl"   # as protected_hardlinks=0 would allow
expect "kill through a hard link" 1 "Sorry! No permission" as 65534 $V -kill hl "$vpid"
kill -0 "$vpid" 2>/dev/null || fail "the victim's sender was killed through a hard link"
rm -f "$HOST_H/send/status/hl"
expect "kill by the victim" 0 "" as_victim $V -kill vlong "$vpid"

# A modem status file of another user stops no dispatch; root's does.
victim_job free "true"
plant 65534 $H/tmp/lock 'STATUS: SENDING\n'
expect "a user's modem status file is not trusted" 0 "" as 0 $V -check free
as 0 sh -c "rm -f $H/tmp/lock; echo 'STATUS: SENDING' > $H/tmp/lock"
expect "root's modem status file is" 51 "" as 0 $V -check all
as 0 rm -f "$H/tmp/lock"

# The job log is root's alone and no job can cut another's lines.
victim_job logv "echo victim-line"
expect "check logv" 0 "" as 0 $V -check logv
for _ in $(seq 300); do grep -q victim-line "$ROOT/tmp/.vl_log" 2>/dev/null && break; sleep 0.1; done
user_job cut 'truncate -s 0 /proc/self/fd/1; : > /dev/stdout; echo cut-line' as 65534
expect "check cut" 0 "" as 0 $V -check cut
for _ in $(seq 300); do grep -q cut-line "$ROOT/tmp/.vl_log" 2>/dev/null && break; sleep 0.1; done
grep -q victim-line "$ROOT/tmp/.vl_log" || fail "a job cut the victim's output: $(cat "$ROOT/tmp/.vl_log")"
[[ $(stat -c '%a %U' "$ROOT/tmp/.vl_log") == "600 root" ]] || fail "job log: $(stat -c '%a %U' "$ROOT/tmp/.vl_log")"
expect "another user reads the job log" 1 "Permission denied" as 65534 cat /tmp/.vl_log

# The caller's PATH decides neither the sort, nor the shell, nor the job's PATH.
user_job pathjob 'echo "$PATH" > /tmp/rec-path' as 65534
expect "check with the caller's PATH" 0 "" as 65534 env PATH=/srv/vl/evil:/usr/bin:/bin $V -check pathjob
wait_for_file "$ROOT/tmp/rec-path"
[[ $(cat "$ROOT/tmp/rec-path" 2>/dev/null) == "$H/bin:/usr/local/bin:/usr/bin:/bin" ]] || fail "job PATH: $(cat "$ROOT/tmp/rec-path")"
[[ -z $(ls "$ROOT/evil" | grep ran-as) ]] || fail "a program from the caller's PATH ran"

# Decided: a command file whose first line is empty has no command to run.
user_job blank $'\nsendurant -x blank' as 65534
expect "first line empty" 54 "is empty" as 65534 $V -check blank
# Decided: without a spool directory, as without a queue.
mv "$HOST_H/spool" "$HOST_H/spool.away"
expect "no spool directory: check" 0 "" as 65534 $V -check all
expect "no spool directory: list" 3 "Can't open spool queue" as 65534 $V -list x
expect "no spool directory: stat" 1 "Can't open the spool queue file" as 65534 $V -stat own 7
mv "$HOST_H/spool.away" "$HOST_H/spool"

finish
