#!/usr/bin/env bash
# End-to-end runs of the real sendurant against the simulated class 2 modem
# behaving as real modems do: it echoes the identifier it keeps (20
# characters too), answers the dial only after a while and aborts it on any
# byte from the host, sends XON behind CONNECT, and ends the call with the
# hang-up code given. Each run must keep every answer with its command:
# each page arrives once per call, and the status entries, the exit status
# and the job status given to the spooler all tell the same outcome.
source "$VL_SOURCE_DIR/tests/send/dialogue_rows.sh"

DIAL_REPLY='ATDT::+FCON|+FCSI:_"REMOTE_42"|+FDIS:_1,3,0,2,0,0,0,3|OK'
# A fax counts as sent only on the modem's confirmation: the rows from the
# ERROR at a page end on are modems that fail at a page's end or at the
# document's end as real ones do, and the run must say so in all three
# reports. A data file that ends before its pages do is not sent either.
ROWS=(
  "long identifier, two numbers;;-t 5550100:5550200 -i +49_30_1234_56789012;cover text cover text;0;7;STATUS: FAX SENT TO 5550200 @|$SENT2;D T 0 T 2 D T 0 T 2"
  "busy first, then a slow-answering modem;--local-id +00_000_000_00000000 --slow-dial 3000 --answer ATDT::BUSY --answer $DIAL_REPLY;-t 5550100 -r 2;cover text;0;7;$SENT2;D D T 0 T 2"
  "handshake 0, XON after CONNECT;--xon-after-connect;-t 5550100 -H 0;cover text;0;7;$SENT2;D T 0 T 2"
  "post-page hang-up code: sent;--final-hangup 54;-t 5550100;cover text;0;7;$SENT2;D T 0 T 2"
  "hang-up after the pages;--final-hangup 50;-t 5550100;cover text;50;1;STATUS: FAILED STATUS 50 DURATION;D T 0 T 2"
  "hang-up code out of range;--final-hangup 256;-t 5550100;cover text;195;1;STATUS: FAILED STATUS 195 DURATION;D T 0 T 2"
  "ERROR at a page end;--page-end 2::ERROR;-t 5550100;cover text;194;1;$LAST_SENDING|STATUS: FAILED STATUS 194 DURATION;D T 0 T"
  "NO CARRIER at a page end;--page-end 1::NO_CARRIER;-t 5550100;cover;151;2;STATUS: SENDING P:001 of 002 Page(s) @|STATUS: FAILED - NO CARRIER @|STATUS: FAILED STATUS 151 DURATION;D T"
  "hang-up report without a code;--answer AT+FET=2::+FPTS:1|+FHNG|OK;-t 5550100;cover text;195;1;$LAST_DONE|STATUS: FAILED STATUS 195 DURATION;D T 0 T 2"
  "hang-up report with an unreadable code;--answer AT+FET=2::+FPTS:1|+FHNG:_xx|OK;-t 5550100;cover text;195;1;$LAST_DONE|STATUS: FAILED STATUS 195 DURATION;D T 0 T 2"
  "echo on, confirmed without a hang-up report;--echo --final-hangup none;-t 5550100 -r 2;cover text;0;7;$SENT2;D T 0 T 2"
  "the last page cut short in the file;;-t 5550100;cover empty;149;1;$LAST_SENDING|STATUS: FAILED STATUS 149 DURATION;D T 0 T;cover text -200"
  "a middle page of no data;;-t 5550100;cover;147;1;STATUS: COMPLETED P:001 of 003 Page(s) @|STATUS: FAILED STATUS 147 DURATION;D T 2;cover empty text"
  "NUL inside the confirmation, two tries;--answer AT+FET=2::raw:\r\n+FPTS:1\r\n\x00\r\n+FHNG:0\r\n\r\nOK\r\n;-t 5550100 -r 2;cover text;0;7;$SENT2;D T 0 T 2"
  "NUL in front of the OK to the last page end, two tries;--page-end 2::raw:\r\n\x00OK\r\n;-t 5550100 -r 2;cover text;0;7;$SENT2;D T 0 T 2"
  "echo on, the dial answered after 5 s;--echo --slow-dial 5000;-t 5550100;cover text;0;7;$SENT2;D T 0 T 2"
  "the second number cannot be set up;--close-after-hangups 1;-t 5550100:5550200;cover text;142;1;STATUS: FAX SENT TO 5550100 @|STATUS: FAILED - SET DATA BAUD RATE @|STATUS: FAILED STATUS 142 DURATION;D T 0 T 2"
)
run_rows

finish
