#!/usr/bin/env bash
# End-to-end tests of fax calls that fail or are ended by a signal: the real
# sendurant in the sandbox against the simulated class 2 modem on a pty, with
# recorders for the spooler and the post-process script and a reader on the
# daemon's pipe.
source "$VL_SOURCE_DIR/tests/support/sender/home.sh"
source "$VL_SOURCE_DIR/tests/support/session/session.sh"

# Busy on every try of the first number: three calls without a hang-up
# between them, the second number never dialled, and -R keeps the data file
# of a job the spooler will dispatch again.
session_home
make_pages
"$VL_FAXFIXTURE" "$R/home/send/data/job1" "$R/pages/text.g3"
start_modem --answer "ATDT::BUSY"
run_job -t 5550100:5550200 -r 3 -w 1 -W 10 -D 5 -R 1 -p post.sh
stop_modem
check "busy: exit status" 151 "$RC"
check "busy: status entries" "STATUS: INITIALIZE @
STATUS: CALLING 1 @
STATUS: FAILED - BUSY @
STATUS: CALLING 2 @
STATUS: FAILED - BUSY @
STATUS: CALLING 3 @
STATUS: FAILED - BUSY @
STATUS: FAILED STATUS 151 DURATION" "$(entries)"
check "busy: tries without hang-up, second number never dialled" "ATS7=10 ATDT5550100 ATS7=10 ATDT5550100 ATS7=10 ATDT5550100 ath" \
  "$(grep -E '^(ATS7|ATDT|ath)' "$R/transcript" | tr '\n' ' ' | sed 's/ $//')"
wait_for "$R/tmp/record.post.sh"
check "busy: spooler told 2" "args=-stat job1 2" "$(grep '^args=' "$R/tmp/record.vlspool")"
check "busy: post-process status" "args=/srv/vl/home/send/data/job1 2" "$(grep '^args=' "$R/tmp/record.post.sh")"
check "busy: data file kept" "yes" "$([[ -f $R/home/send/data/job1 ]] && echo yes)"

# Refusals by the called line, end to end: exit status and job status.
for row in "VOICE|150|9|FAILED - VOICE ANSWER" "silent|15|1|"; do
  IFS='|' read -r answer code job entry <<<"$row"
  session_home
  make_pages
  "$VL_FAXFIXTURE" "$R/home/send/data/job1" "$R/pages/text.g3"
  start_modem --answer "ATDT::$answer"
  run_job -t 5550100 -r 1 -w 1 -W 10
  stop_modem
  check "$answer: exit status" "$code" "$RC"
  wait_for_report
  check "$answer: job status" "args=-stat job1 $job" "$(grep '^args=' "$R/tmp/record.vlspool")"
  expected=$'STATUS: CALLING 1 @
'
  [[ -n $entry ]] && expected+="STATUS: $entry @"$'
'
  expected+='STATUS: FAILED STATUS '
  expected+=$([[ $code == 15 ]] && echo 9999 || echo "$code")' DURATION'
  check "$answer: status entries" "$expected" "$(entries | sed 1d)"
done

# SIGTERM while the modem holds the flow stopped in the middle of a page.
session_home
head -c 400000 /dev/zero | tr '\0' 'U' > "$R/pages/long.bin"
"$VL_FAXFIXTURE" "$R/home/send/data/job1" "$R/pages/long.bin"
start_modem --xoff-after 1:3000
run_job_async -t 5550100 -r 1 -w 1 -W 60 -p post.sh
for _ in $(seq 100); do grep -q 'SENDING P:001' "$R/home/send/status/job1" 2>/dev/null && break; sleep 0.2; done
sleep 1
kill -TERM "$(sender_pid)"
wait_job
stop_modem
check "SIGTERM: exit status" 158 "$RC"
check "SIGTERM: last entry" "STATUS: FAILED - SIGTERM DURATION" "$(entries | tail -1)"
wait_for_report
check "SIGTERM: spooler told 11" "args=-stat job1 11" "$(grep '^args=' "$R/tmp/record.vlspool")"
check "SIGTERM: pipe" $'GRAB\nFREE' "$(cat "$R/fifo.out")"
check "SIGTERM: device lock gone" "" "$(ls "$R/lock")"

finish
