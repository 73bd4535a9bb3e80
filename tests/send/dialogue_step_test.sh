#!/usr/bin/env bash
# End-to-end runs of the real sendurant against the simulated class 2 modem
# behaving as real modems do: it echoes the identifier it keeps (20
# characters too), answers the dial only after a while and aborts it on any
# byte from the host, sends XON behind CONNECT, and ends the call with the
# hang-up code given. Each run must keep every answer with its command:
# each page arrives once per call, and the status entries, the exit status
# and the job status given to the spooler all tell the same outcome.
source "$VL_SOURCE_DIR/tests/support/sender/home.sh"
source "$VL_SOURCE_DIR/tests/support/session/session.sh"

SENT2='STATUS: SENT 002 of 002 Page(s) DURATION'
DIAL_REPLY='ATDT::+FCON|+FCSI:_"REMOTE_42"|+FDIS:_1,3,0,2,0,0,0,3|OK'
# name ; simulator options ; sender options ; calls that got the document ;
# exit status ; job status ; last status entry. In the options "_" stands
# for a blank inside one word.
ROWS=(
  "long identifier, two numbers;;-t 5550100:5550200 -i +49_30_1234_56789012;2;0;7;$SENT2"
  "busy first, then a slow-answering modem;--local-id +00_000_000_00000000 --slow-dial 3000 --answer ATDT::BUSY --answer $DIAL_REPLY;-t 5550100 -r 2;1;0;7;$SENT2"
  "handshake 0, XON after CONNECT;--xon-after-connect;-t 5550100 -H 0;1;0;7;$SENT2"
  "post-page hang-up code: sent;--final-hangup 54;-t 5550100;1;0;7;$SENT2"
  "hang-up after the pages;--final-hangup 50;-t 5550100;1;50;1;STATUS: FAILED STATUS 50 DURATION"
  "hang-up code out of range;--final-hangup 256;-t 5550100;1;195;1;STATUS: FAILED STATUS 195 DURATION"
)

for row in "${ROWS[@]}"; do
  IFS=';' read -r name sim_opts job_opts calls code job last <<<"$row"
  sim_args=()
  for w in $sim_opts; do sim_args+=("${w//_/ }"); done
  job_args=()
  for w in $job_opts; do job_args+=("${w//_/ }"); done

  session_home
  make_pages
  "$VL_FAXFIXTURE" "$R/home/send/data/job1" "$R/pages/cover.g3" "$R/pages/text.g3"
  start_modem "${sim_args[@]}"
  run_job -r 1 -w 1 -W 10 "${job_args[@]}"
  stop_modem

  check "$name: exit status" "$code" "$RC"
  wait_for_report
  check "$name: job status" "args=-stat job1 $job" "$(grep '^args=' "$R/tmp/record.vlspool")"
  check "$name: last status entry" "$last" "$(entries | tail -1)"
  check "$name: no page cut off" "" "$(ls "$R/rx" | grep -v '^page-')"
  check "$name: pages received" "$((2 * calls))" "$(ls "$R/rx" | grep -c '^page-')"
  for ((i = 0; i < calls; i++)); do
    same_bitmap "$name: call $((i + 1)) first page" "$R/rx/page-$((2 * i + 1)).bin" "$R/pages/cover.pbm"
    same_bitmap "$name: call $((i + 1)) second page" "$R/rx/page-$((2 * i + 2)).bin" "$R/pages/text.pbm"
  done
  check "$name: modem saw no fault" "" "$(grep VIOLATION "$R/transcript")"
done

finish
