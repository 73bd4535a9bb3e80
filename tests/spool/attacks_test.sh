#!/usr/bin/env bash
# The real setuid vlspool, run by unprivileged users (nobody, and a uid that
# has no passwd entry) against root's jobs: every attack is refused and no
# spool file changes.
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
  "sort and sh from the caller's PATH|55||env PATH=/srv/vl/evil:/usr/bin:/bin $V -check rootjob2"
)

for user in 65534 4242; do
  # The attacker's own status file, naming the root process.
  as 0 sh -c "printf 'PROCID: $victim\n' > $H/send/status/mine; chown $user $H/send/status/mine"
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

as 0 kill "$victim" 2>/dev/null || true
finish
