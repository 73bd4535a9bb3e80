#!/usr/bin/env bash
# End-to-end runs of the real sendurant against a simulated class 2 modem
# that falls silent at a page's end or at the document's end, or answers
# only after the answer wait -W: the page or the call it did not confirm
# is not sent, no command follows an end left unanswered, and the status
# entries, the exit status and the job status all say so.
source "$VL_SOURCE_DIR/tests/send/dialogue_rows.sh"

ROWS=(
  "silence in the last page;--silent-after 2:100;-t 5550100;cover part;15;1;$LAST_SENDING|STATUS: FAILED STATUS 9999 DURATION;D T 0 T"
  "NO CARRIER in the last page, then silence;--silent-after 2:100:NO_CARRIER;-t 5550100;cover part;151;2;$LAST_SENDING|STATUS: FAILED - NO CARRIER @|STATUS: FAILED STATUS 151 DURATION;D T 0 T"
  "silence after AT+FET=2;--answer AT+FET=2::silent;-t 5550100;cover text;15;1;$LAST_DONE|STATUS: FAILED STATUS 9999 DURATION;D T 0 T 2"
  "last page end answered after -W;--page-end 2::after:12000:OK --answer AT+FET=2::+FPTS:2|+FHNG:_50|OK;-t 5550100;cover text;15;1;$LAST_SENDING|STATUS: FAILED STATUS 9999 DURATION;D T 0 T"
  "middle page end answered after -W;--page-end 1::after:12000:OK;-t 5550100;cover;15;1;STATUS: SENDING P:001 of 002 Page(s) @|STATUS: FAILED STATUS 9999 DURATION;D T"
)
run_rows

finish
