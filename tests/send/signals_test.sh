#!/usr/bin/env bash
# Signals reaching a running sendurant (here while it waits after a grab
# try that found the line held): SIGTERM and SIGUSR1 end the run through the exit path, SIGHUP only
# leaves a line in the debug log, SIGINT is ignored.
source "$VL_SOURCE_DIR/tests/support/sender/home.sh"

run_with_signal() {  # SIGNAL -> prints "exit-status"
  sb bash -c '
    cat /srv/vl/home/_vlpipe > /srv/vl/fifo.out & reader=$!
    exec 3>/srv/vl/home/_vlpipe
    # A background job of a script starts with SIGINT ignored; perl gives
    # the sender the default back, so ignoring it is its own doing.
    perl -e '"'"'$SIG{INT} = "DEFAULT"; exec @ARGV or die'"'"' \
      /srv/vl/sendurant -x doc1 -d ttyS0 -t 5551234 -r 1 -W 12 -D 5 & pid=$!
    for i in $(seq 300); do grep -q "^PROCID: $pid$" /srv/vl/home/send/status/doc1 2>/dev/null && break; sleep 0.1; done
    sleep 0.3
    kill -'"$1"' $pid
    wait $pid; rc=$?
    exec 3>&-; wait $reader; echo $rc'
}

for row in "TERM 158 11 FAILED - SIGTERM" "USR1 159 1 FAILED - SIGUSR1" "INT 161 1 -" "HUP 161 1 -"; do
  read -r sig code jobstatus entry <<<"$row"
  new_sandbox
  install_recorders
  mkfifo -m 600 "$R/home/_vlpipe"
  mkdir -p "$R/lock" && printf '%11d' 1 >"$R/lock/LCK..ttyS0"  # a live process holds the line: 161
  rc=$(run_with_signal "$sig")
  check "SIG$sig: exit status" "$code" "$rc"
  last=$(tail -1 "$R/home/send/status/doc1")
  if [[ $entry == - ]]; then
    check_match "SIG$sig: no signal entry" '^PROCID: [0-9]+$' "$last"
  else
    check_match "SIG$sig: entry" "^STATUS: $entry DURATION 00:00:0[0-9]$" "$last"
  fi
  # The line was never asked for (held by another process), so no FREE.
  check "SIG$sig: no FREE to the daemon" "" "$(cat "$R/fifo.out")"
  wait_for "$R/tmp/record.vlspool"
  check "SIG$sig: spooler report" "args=-stat doc1 $jobstatus" "$(head -1 "$R/tmp/record.vlspool" 2>/dev/null)"
  if [[ $sig == HUP ]]; then
    check_match "SIGHUP: logged" $'\nCatchSig: BEGIN\nCatchSig:  Dropped carrier' "$(cat "$R/home/send/log/doc1")"
  fi
done

# --- vlspool's clean start ----------------------------------------------------
# A caller's blocked and ignored SIGTERM, blocked SIGTSTP and a timer slack
# of 40 s stay with the caller: seen in vlspool's run while it waits for the
# run lock, and root's SIGTERM then ends it.
CALLERSTATE=$VL_BUILD_DIR/tests/support/callerstate/callerstate
new_sandbox
mkdir -m 755 "$R/home/spool"
printf 'Retries 3\nRetryWait 0\n' >"$R/home/config"
"$SANDBOX" --install-setuid "$VL_PROGRAM_DIR/vlspool" "$R/suid/vlspool"
install -m 755 "$CALLERSTATE" "$R/callerstate"
exec 9>"$R/home/spool/lock"
flock 9  # the test holds the run lock until vlspool has been looked at
sb_nobody /srv/vl/callerstate --block TERM,TSTP --ignore TERM --timerslack 40000000000 --pidfile /tmp/vlspool.pid \
  -- /srv/vl/suid/vlspool -list x >"$R/list.out" 2>&1 9>&- & run=$!
wait_for "$R/tmp/vlspool.pid"
pid=$(cat "$R/tmp/vlspool.pid")
# Past the clean start, into the wait for the lock: the run has the lock
# file open (a fixed pause may end before the start on a busy machine).
for _ in $(seq 600); do
  ls -l "/proc/$pid/fd" 2>/dev/null | grep -q '/spool/lock$' && break
  sleep 0.05
done
check "vlspool: waits for the run lock" yes "$(ls -l "/proc/$pid/fd" 2>/dev/null | grep -q '/spool/lock$' && echo yes)"
check "vlspool: timer slack" 50000 "$(cat "/proc/$pid/timerslack_ns" 2>&1)"
mask() { sed -n "s/^$1:\t//p" "/proc/$pid/status"; }
check "vlspool: SIGTERM neither blocked nor ignored" "0 0" \
  "$(( 0x$(mask SigBlk) >> (15 - 1) & 1 )) $(( 0x$(mask SigIgn) >> (15 - 1) & 1 ))"
kill -TERM "$pid"
rc=0; wait "$run" || rc=$?
check "vlspool: root's SIGTERM ends the waiting run" "143" "$rc"
exec 9>&-

finish
