#!/usr/bin/env bash
# The run lock: a run gives up after its ten seconds without taking the lock
# from a live holder, a holder that ended frees it at once, and many runs at
# the same time lose no update.
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/../support/spool/concurrent_runs.sh"

setup_home 'Retries 99\nRetryWait 0\n'
as 0 $V -add "true" 1 t f one >/dev/null 2>&1

# --- a live holder keeps the lock ------------------------------------------
# The holder keeps the lock until the test lets it go, however slow the
# machine: a fixed hold could end before the checks below on a busy one.
as 0 flock "$H/spool/lock" sh -c "while [ ! -e '$H/let-go' ]; do sleep 0.2; done" &
holder=$!
for _ in $(seq 100); do as 0 flock -n "$H/spool/lock" true || break; sleep 0.1; done
start=$(date +%s)
as 65534 $V -list x >"$ROOT/a.out" 2>&1 & a=$!
sleep 1
as 4242 $V -stat one 7 >"$ROOT/b.out" 2>&1 & b=$!
rc=0; wait $a || rc=$?
waited=$(($(date +%s) - start))
[[ $rc == 4 ]] || fail "a run while the lock is held: exit $rc"
grep -q "Can't create lock file! ($H/spool/lock)" "$ROOT/a.out" && grep -q "Already exists!" "$ROOT/a.out" ||
  fail "message: $(cat "$ROOT/a.out")"
[[ $waited -ge 9 ]] || fail "gave up after $waited s, before its ten seconds"
# The run that gave up took nothing away: the holder still has the lock.
as 0 flock -n "$H/spool/lock" true && fail "the lock was taken from its holder"
rc=0; wait $b || rc=$?
[[ $rc == 4 ]] || fail "a second run while the lock is held: exit $rc"
[[ -e $HOST_H/spool/lock ]] || fail "the lock file was removed"
touch "$HOST_H/let-go"
wait $holder
expect "lock free once its holder ended" 0 "one" as 0 $V -list x
[[ $(awk -F'\t' '$9 == "one" { print $1 }' "$HOST_H/spool/queue") == 01 ]] || fail "a refused run changed the queue"

# --- 16 processes x 20 adds, with tries counted at the same time (the
# benchmark runs 16 x 100) ----------
concurrent_runs 16 20 10
check_concurrent_runs 16 20 10

finish
