#!/usr/bin/env bash
# End-to-end runs of the real sendurant against a simulated class 2 modem
# that never stops talking in place of an answer (RING after RING, a noise
# byte a second): the answer is bounded by its lines (16) and its time (60 s
# beyond -W), and the call fails with that in all three reports.
source "$VL_SOURCE_DIR/tests/send/dialogue_rows.sh"

ROWS=(
  "RING after RING in place of the last answer;--answer AT+FET=2::every:2000:RING;-t 5550100;cover text;171;1;$LAST_DONE|STATUS: FAILED STATUS 171 DURATION;D T 0 T 2"
  "RING after RING in place of the dial's answer;--answer ATDT::every:2000:RING;-t 5550100;;171;1;STATUS: CALLING 1 @|STATUS: FAILED STATUS 171 DURATION;D"
  "a noise byte a second in place of the last answer;--answer AT+FET=2::every:1000:raw:U;-t 5550100;cover text;154;1;$LAST_DONE|STATUS: FAILED STATUS 154 DURATION;D T 0 T 2"
)
run_rows

finish
