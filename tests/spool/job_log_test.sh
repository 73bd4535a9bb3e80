#!/usr/bin/env bash
# The job log through root, as its victims see it: whatever a user planted
# first at the log's name or at its old copy's gives way to root's own log;
# a job's output adds a bounded share and the log as a whole stays bounded;
# a relay outlives a file size limit the checker set; a user's background
# processes hold only a few root relays.
source "$(dirname "$0")/e2e_lib.sh"

setup_home
as 0 rm -rf /tmp/.vl_log /tmp/.vl_log.old
log_size() { stat -c %s "$ROOT/tmp/.vl_log" 2>/dev/null || echo 0; }
# A user creates /tmp/.vl_log first (after a reboot) to switch the
# log off: whatever they left is replaced by root's own file.
planted=(
  "a file of theirs|echo theirs > /tmp/.vl_log; chmod 666 /tmp/.vl_log"
  "a link to a file of theirs|echo theirs > /tmp/mine; ln -s /tmp/mine /tmp/.vl_log"
  "an empty directory|mkdir /tmp/.vl_log"
  "a directory with a file in it|mkdir /tmp/.vl_log; echo theirs > /tmp/.vl_log/f"
  "a link to a directory of theirs|mkdir /tmp/mine; ln -s /tmp/mine /tmp/.vl_log"
  "a dangling link|ln -s /tmp/nothing /tmp/.vl_log"
  "a named pipe|mkfifo -m 666 /tmp/.vl_log"
)
n=0
for row in "${planted[@]}"; do
  IFS='|' read -r name plant <<<"$row"
  n=$((n + 1))
  as 0 sh -c "rm -rf /tmp/.vl_log /tmp/mine /tmp/nothing /tmp/.vl_log.planted.*"
  as 65534 sh -c "$plant"
  queue_job as_victim -- "plant$n" "echo planted-$n"
  expect "check with $name as the job log" 0 "" as 0 $V -check "plant$n"
  for _ in $(seq 300); do grep -q "planted-$n" "$ROOT/tmp/.vl_log" 2>/dev/null && break; sleep 0.1; done
  grep -q "planted-$n" "$ROOT/tmp/.vl_log" 2>/dev/null || fail "$name: the job's output is not in the log"
  [[ $(stat -c '%F %a %U %h' "$ROOT/tmp/.vl_log") == "regular file 600 root 1" ]] ||
    fail "$name: job log is $(stat -c '%F %a %U %h' "$ROOT/tmp/.vl_log")"
  [[ ! -f $ROOT/tmp/mine || $(cat "$ROOT/tmp/mine") == theirs ]] || fail "$name: the linked file changed"
  [[ ! -d $ROOT/tmp/mine || -z $(ls -A "$ROOT/tmp/mine") ]] || fail "$name: something was made in the linked directory"
  [[ ! -e $ROOT/tmp/nothing ]] || fail "$name: the link was followed"
  # A directory with something in it is moved aside whole, not emptied.
  if [[ $name == *"file in it"* ]]; then
    [[ $(cat "$ROOT"/tmp/.vl_log.planted.*/f 2>/dev/null) == theirs ]] || fail "$name: their directory was not kept aside"
  fi
done
as 0 sh -c "rm -rf /tmp/.vl_log /tmp/mine /tmp/.vl_log.planted.*"

# A job's output through root is bounded: 5 MB of it add at most
# the job's share to /tmp, and the job still runs to its end.
before=$(log_size)
queue_job as_victim -- big 'head -c 5000000 /dev/zero | tr "\0" x; echo; echo done > /tmp/rec-big'
expect "check big" 0 "" as 0 $V -check big
wait_for_file "$ROOT/tmp/rec-big"
for _ in $(seq 300); do grep -q "job output cut" "$ROOT/tmp/.vl_log" 2>/dev/null && break; sleep 0.1; done
grep -q "job output cut after 65536 bytes" "$ROOT/tmp/.vl_log" || fail "the big job's output was not cut"
grown=$(( $(log_size) - before ))
(( grown > 0 && grown <= 65536 + 100 )) || fail "5 MB of job output grew the log by $grown bytes"
# Many such jobs: the log and its one older copy stay within 2 x 512 KiB.
# A directory a user made at the old copy's name first gives way to the log
# moved there: nothing of the log is thrown away.
as 65534 sh -c "mkdir /tmp/.vl_log.old; echo theirs > /tmp/.vl_log.old/f"
for k in 1 2 3 4 5 6 7 8 9; do
  queue_job as_victim -- "bulk$k" "head -c 70000 /dev/zero | tr '\\0' y; echo done > /tmp/rec-bulk$k"
  expect "send bulk$k" 0 "" as_victim $V -send "bulk$k"
  wait_for_file "$ROOT/tmp/rec-bulk$k"
done
# The relays may still be writing the last outputs on a busy machine.
for _ in $(seq 300); do [[ -f $ROOT/tmp/.vl_log.old ]] && break; sleep 0.1; done
[[ -e $ROOT/tmp/.vl_log.old ]] || fail "the full log was not moved aside"
total=$(( $(log_size) + $(stat -c %s "$ROOT/tmp/.vl_log.old" 2>/dev/null || echo 0) ))
(( total <= 2 * 524288 + 8192 )) || fail "job log and its old copy hold $total bytes"
[[ $(stat -c '%F %a %U' "$ROOT/tmp/.vl_log.old") == "regular file 600 root" ]] ||
  fail "old job log: $(stat -c '%F %a %U' "$ROOT/tmp/.vl_log.old")"
grep -q xxxxxxxxxx "$ROOT/tmp/.vl_log.old" || fail "the full log was thrown away, not moved aside"

# The relay survives the checker's hard file size limit where root
# cannot raise it again, and the job does not die of SIGPIPE.
queue_job as_victim -- xfsz 'head -c 20000 /dev/zero | tr "\0" a; echo; sleep 2; echo second; echo done > /tmp/rec-xfsz'
# Without CAP_SYS_RESOURCE (as in a container) root cannot raise the limit.
expect "check with a hard file size limit" 0 "" as 0 setpriv --bounding-set -sys_resource \
  --reuid="$VICTIM_UID" --regid="$VICTIM_UID" --init-groups -- bash -c "ulimit -f 8; exec $V -check xfsz"
wait_for_file "$ROOT/tmp/rec-xfsz"
[[ $(cat "$ROOT/tmp/rec-xfsz" 2>/dev/null) == done ]] || fail "the job died after its relay's write failed"

# A job that leaves a background process holds a root relay; one
# user's jobs hold at most 8, and none is left a zombie.
bg_pids=()
for k in 1 2 3 4 5 6 7 8 9; do
  queue_job as 65534 -- "bg$k" "sleep 120 & echo \$! > /tmp/bg$k.pid; echo \$\$ > /tmp/sh$k.pid; echo started-bg$k"
  expect "send bg$k" 0 "" as 65534 $V -send "bg$k"
  wait_for_file "$ROOT/tmp/bg$k.pid"
  bg_pids+=("$(cat "$ROOT/tmp/bg$k.pid")")
done
expect "send bg10" 0 "still hold 8 job log relays - this job's output discarded" as 65534 sh -c \
  "echo data > $H/send/data/bg10; $V -add 'echo started-bg10 > /tmp/rec-bg10' 1 t f bg10 && $V -send bg10"
wait_for_file "$ROOT/tmp/rec-bg10"
slots=$(stat -c %i "$HOST_H/spool/job relays" 2>/dev/null || echo none)
held=$(awk -v ino=":$slots" '$2 == "OFDLCK" && substr($6, length($6) - length(ino) + 1) == ino' /proc/locks | wc -l)
[[ $held == 8 ]] || fail "relay slots held: $held, want 8"
for k in 1 2 3 4 5 6 7 8 9; do
  sh_pid=$(cat "$ROOT/tmp/sh$k.pid")
  [[ $(awk '/^State:/ { print $2 }' "/proc/$sh_pid/status" 2>/dev/null) != Z ]] || fail "job bg$k left a zombie"
done
# The victim's own job is not held back by the other user's relays.
queue_job as_victim -- vafter "echo victim-after-bg"
expect "victim's job beside them" 0 "" as 0 $V -check vafter
for _ in $(seq 300); do grep -q victim-after-bg "$ROOT/tmp/.vl_log" 2>/dev/null && break; sleep 0.1; done
grep -q victim-after-bg "$ROOT/tmp/.vl_log" || fail "the victim's output was discarded"
as 0 kill "${bg_pids[@]}" 2>/dev/null || true


finish
