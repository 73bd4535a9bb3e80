#!/usr/bin/env bash
# End-to-end runs of the real sendurant against a simulated class 2 modem
# that never stops talking in place of an answer (RING after RING, a noise
# byte a second): the answer is bounded by its lines (16) and its time (10 s
# beyond -W from its start), and the call fails with that in all three
# reports.
source "$VL_SOURCE_DIR/tests/send/dialogue_rows.sh"

ROWS=(
  "RING after RING in place of the last answer;--answer AT+FET=2::every:500:RING;-t 5550100;cover text;171;1;$LAST_DONE|STATUS: FAILED STATUS 171 DURATION;D T 0 T 2"
  "RING after RING in place of the dial's answer;--answer ATDT::every:500:RING;-t 5550100;;171;1;STATUS: CALLING 1 @|STATUS: FAILED STATUS 171 DURATION;D"
  "a RING every 5 s in place of the dial's answer;--answer ATDT::every:5000:RING;-t 5550100;;171;1;STATUS: CALLING 1 @|STATUS: FAILED STATUS 171 DURATION;D"
  "a noise byte a second in place of the last answer;--answer AT+FET=2::every:1000:raw:U;-t 5550100;cover text;154;1;$LAST_DONE|STATUS: FAILED STATUS 154 DURATION;D T 0 T 2"
)
run_rows

# A line every 5 s in place of the last answer, -W 10: the answer is cut
# 20 s after it was awaited. With the call before it and the hang-up's
# pauses the sender's run takes about half a minute; an answer bounded only
# by 60 s beyond -W held it 70 s for the answer alone. Only the sender's run
# is timed: the pages and the home made around it may be slow on a busy
# machine.
ROWS=(
  "a RING every 5 s in place of the last answer;--answer AT+FET=2::every:5000:RING;-t 5550100;cover text;154;1;$LAST_DONE|STATUS: FAILED STATUS 154 DURATION;D T 0 T 2"
)
run_rows
check "the slow talker held the run less than 60 s" yes "$( ((RUN_SECS < 60)) && echo yes || echo "no: $RUN_SECS s")"

finish
