#!/usr/bin/env bash
# Dispatch with the real setuid vlspool and a stand-in sender: the job runs
# as the user who queued it, detached, with a clean environment and only the
# job log (through root's relay) as output; its reports reach the queue; a
# running sender is neither started twice nor killed by anyone but its owner
# or root.
source "$(dirname "$0")/e2e_lib.sh"

setup_home
mkdir -p "$ROOT/evil" && chmod 755 "$ROOT/evil"
printf '#!/bin/sh\ntouch /srv/vl/evil/ran\n' > "$ROOT/evil/sendurant"
chmod 755 "$ROOT/evil/sendurant"

# --- the road of one job: added by nobody, dispatched by root ---------------
expect "add" 0 "" as 65534 $V -add "echo to-stderr >&2; sendurant -x road -s 1 -r /tmp/record" 1 Bob Alice road
# Run from a terminal (script gives it one), which the job must not reach.
expect "dispatch" 0 "BEFORE: status=1, trycount = 1" \
  as 0 script -qec "env LD_PRELOAD= BASH_ENV=/srv/vl/evil/env IFS=x PATH=/srv/vl/evil:/usr/bin:/bin LOGNAME=root \
  LANG=C.UTF-8 $V -check all" /dev/null
wait_for_status road 07
line=$(awk -F'\t' '$9 == "road"' "$HOST_H/spool/queue")
[[ $(cut -f1-5 <<<"$line") == $'07\t01\t01\t03\t65534' ]] || fail "final line: $line"
rec=$(cat "$ROOT/tmp/record")
grep -qx 'uid=65534 euid=65534 gid=65534 egid=65534' <<<"$rec" || fail "ids: $rec"
grep -qx 'groups=65534' <<<"$rec" || fail "groups: $rec"
grep -qx 'fds=0,1,2' <<<"$rec" || fail "descriptors: $rec"
grep -qx 'ctty=0' <<<"$rec" || fail "the job can reach the caller's terminal: $rec"
grep -qx 'cwd=/' <<<"$rec" || fail "working directory: $rec"
grep -qx "env:PATH=$H/bin:/usr/local/bin:/usr/bin:/bin" <<<"$rec" || fail "PATH: $rec"
grep -qx 'env:LOGNAME=nobody' <<<"$rec" || fail "LOGNAME: $rec"
# Root is not the job's owner: its locale stays its own.
grep -q '^env:LANG=' <<<"$rec" && fail "another user's LANG reached the job: $rec"
grep -q '^env:\(LD_PRELOAD\|BASH_ENV\|IFS\)=' <<<"$rec" && fail "caller's variables reached the job: $rec"
[[ -e $ROOT/evil/ran ]] && fail "a program from the caller's PATH ran"
grep -qx 'to-stderr' "$ROOT/tmp/.vl_log" || fail "job output not in the log: $(cat "$ROOT/tmp/.vl_log")"
[[ $(stat -c '%a %U' "$ROOT/tmp/.vl_log") == "600 root" ]] || fail "log mode: $(stat -c '%a %U' "$ROOT/tmp/.vl_log")"

# --- hostile command lines return at once, the job in the background -------
rows=(
  "comment|sleep 30 # a comment"
  "list|true; sleep 30"
  "own ampersand|sleep 30 &"
  "here-doc|cat <<END
text
END
sleep 30"
)
for row in "${rows[@]}"; do
  name=${row%%|*} cmd=${row#*|}
  expect "add $name" 0 "" as 65534 $V -add "$cmd" 1 t f hostile
  # Generous bound: a command run in the foreground would hold the run for 30 s.
  expect "check with $name" 0 "" as 0 timeout 25 $V -check all
  as 0 $V -del hostile >/dev/null 2>&1
done

# --- a running sender is not started again, and only its owner may end it --
expect "add long" 0 "" as 65534 $V -add "sendurant -x long -s 60" 1 t f long
expect "start long" 0 "" as 0 $V -check all
wait_for_status long 06
expect "no second start" 55 "" as 0 $V -check all
expect "not a second start by send" 55 "" as 0 $V -send long
pid=$(awk '/^PROCID: / { p = $2 } END { print p }' "$HOST_H/send/status/long")
expect "kill by another user" 13 "Only the originator" as 4242 $V -kill long "$pid"
expect "kill with another pid" 1 "Sorry! No permission" as 65534 $V -kill long $((pid + 1))
kill -0 "$pid" || fail "the sender ended early"
expect "kill by the owner" 0 "" as 65534 $V -kill long "$pid"
wait_for_status long 11

# --- a job log planted by a user is replaced, never followed ---------------
rm -f "$ROOT/tmp/.vl_log"
echo "root's file" > "$ROOT/victim" && chmod 600 "$ROOT/victim"
as 65534 ln -s /srv/vl/victim /tmp/.vl_log
expect "add logged" 0 "" as 65534 $V -add "echo clobber" 1 t f logged
expect "check with a planted log" 0 "" as 0 $V -check all
[[ $(cat "$ROOT/victim") == "root's file" ]] || fail "the planted link was followed"
[[ ! -L $ROOT/tmp/.vl_log && $(stat -c '%a %U' "$ROOT/tmp/.vl_log") == "600 root" ]] || fail "the planted link is still the log"

# --- the try and the mark are on disk before the job starts; a run killed --
# --- after the start leaves the lock free ----------------------------------
expect "add crash" 0 "" as 0 $V -add "cp $H/spool/queue /tmp/seen-queue" 1 t f crash
as 0 bash -c "$V -check all >/dev/null 2>&1 & pid=\$!
  for i in \$(seq 1 1200); do [[ -e /tmp/seen-queue ]] && break; sleep 0.05; done
  kill -KILL \$pid" 2>/dev/null || true
awk -F'\t' '$9 == "crash" && $1 == "13" && $3 == "01" { ok = 1 } END { exit !ok }' "$ROOT/tmp/seen-queue" ||
  fail "the job started before its try was committed: $(cat "$ROOT/tmp/seen-queue")"
expect "lock free after a killed run" 0 "" as 0 $V -list x

finish
