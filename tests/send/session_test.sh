#!/usr/bin/env bash
# End-to-end tests of whole fax calls: the real sendurant in the sandbox
# against the simulated class 2 modem on a pty, with recorders for the
# spooler and the post-process script and a reader on the daemon's pipe.
# Pages the modem received are decoded by netpbm and compared with the
# bitmaps they were made from.
source "$VL_SOURCE_DIR/tests/support/sender/home.sh"
source "$VL_SOURCE_DIR/tests/support/session/session.sh"

# A document with a cover page, a text page and a page full of escape bytes.
session_home
make_pages
"$VL_FAXFIXTURE" "$R/home/send/data/job1" -c "$R/pages/cover.g3" "$R/pages/text.g3" "$R/pages/dle.bin"
start_modem
run_job -t 5550100 -r 1 -w 1 -W 10 -c 1 -D 5 -p post.sh
stop_modem
check "sent: exit status" 0 "$RC"
check "sent: status entries" "STATUS: INITIALIZE @
STATUS: CALLING 1 @
STATUS: CONNECTED WITH - REMOTE 42 @
STATUS: VERTICAL RESOLUTION: 196 L.P.I  
STATUS: SPEED: 9600  
STATUS: PAGE WIDTH: 1728 LENGTH unlimited  
STATUS: COMPRESSION: 1-D modified Huffman  
STATUS: ERROR CORRECTION: DISABLED  
STATUS: BINARY FILE TRANSFER: DISABLED  
STATUS: SCAN TIME/LINE: 10 ms  
STATUS: SENDING Cover Page of 3 Page(s) @
STATUS: COMPLETED Cover Page of 003 Page(s) @
STATUS: SENDING P:002 of 003 Page(s) @
STATUS: COMPLETED P:002 of 003 Page(s) @
STATUS: SENDING P:003 of 003 Page(s) @
STATUS: COMPLETED P:003 of 003 Page(s) @
STATUS: SENT 003 of 003 Page(s) DURATION" "$(entries)"
check "sent: modem dialogue" "ATZ
ATE0V1Q0
ATS7=10
AT+FCLASS=2
AT+FBOR=0
AT+FDCC?
AT+FDCC=1,3
AT+FLID?
AT+FLID=\"+1 555 0100\"
AT+FDCC=1
AT&K4
ATDT5550100
AT+FDT
AT+FET=0
AT+FDT
AT+FET=0
AT+FDT
AT+FET=2
ath" "$(cat "$R/transcript")"
check "sent: three pages arrived" "3" "$(ls "$R/rx" | grep -c '^page-')"
same_bitmap "sent: cover page decodes to its bitmap" "$R/rx/page-1.bin" "$R/pages/cover.pbm"
same_bitmap "sent: text page decodes to its bitmap" "$R/rx/page-2.bin" "$R/pages/text.pbm"
check "sent: escape page arrived byte for byte" "$(od -An -tx1 "$R/pages/dle.bin" | md5sum)" "$(od -An -tx1 "$R/rx/page-3.bin" | md5sum)"
wait_for "$R/tmp/record.post.sh"
check "sent: spooler told 7 last" "args=-stat job1 7" "$(grep '^args=' "$R/tmp/record.vlspool")"
check "sent: post-process arguments" "args=/srv/vl/home/send/data/job1 7" "$(grep '^args=' "$R/tmp/record.post.sh")"
check "sent: pipe" $'GRAB\nFREE' "$(cat "$R/fifo.out")"
check "sent: device lock gone" "" "$(ls "$R/lock")"

# A call that hangs up is tried again: the OK the modem sent behind its
# hang-up report must not answer the next try's first command.
session_home
make_pages
"$VL_FAXFIXTURE" "$R/home/send/data/job1" -c "$R/pages/cover.g3" "$R/pages/text.g3"
start_modem --answer "ATDT::+FCON|+FHNG: 50|OK" --answer 'ATDT::+FCON|+FCSI: "REMOTE 42"|+FDIS: 1,3,0,2,0,0,0,3|OK'
run_job -t 5550100 -r 2 -w 1 -W 10
stop_modem
check "retry: exit status" 0 "$RC"
check "retry: calls and closing entry" "STATUS: CALLING 1 @
STATUS: CALLING 2 @
STATUS: SENT 002 of 002 Page(s) DURATION" "$(entries | grep -E 'CALLING|SENT|FAILED')"
check "retry: second dialogue in step" "ATS7=10 AT+FCLASS=2 AT+FBOR=0 AT+FDCC? AT+FDCC=0,3 AT+FLID? AT+FLID=\"+1 555 0100\" AT+FDCC=0 AT&K4 ATDT5550100 AT+FDT AT+FET=0 AT+FDT AT+FET=2 ath" \
  "$(sed -n '/^ATDT/,$p' "$R/transcript" | sed 1d | tr '\n' ' ' | sed 's/ $//')"
same_bitmap "retry: cover page decodes to its bitmap" "$R/rx/page-1.bin" "$R/pages/cover.pbm"
same_bitmap "retry: text page decodes to its bitmap" "$R/rx/page-2.bin" "$R/pages/text.pbm"

# Two numbers: the first takes the document, the second hangs up after its
# first page; the run failed, and its closing entry says so alone.
session_home
make_pages
"$VL_FAXFIXTURE" "$R/home/send/data/job1" "$R/pages/text.g3" "$R/pages/text.g3" "$R/pages/dle.bin"
start_modem --answer "AT+FET=0::+FPTS:1|OK" --answer "AT+FET=0::+FPTS:1|OK" --answer "AT+FET=0::+FPTS:1|+FHNG: 52|OK"
run_job -t 5550100:5550200 -r 1 -w 1 -W 10
stop_modem
check "two numbers: exit status" 52 "$RC"
check "two numbers: both dialled" "ATDT5550100 ATDT5550200" "$(grep '^ATDT' "$R/transcript" | tr '\n' ' ' | sed 's/ $//')"
check "two numbers: closing entries" "STATUS: COMPLETED P:001 of 003 Page(s) @
STATUS: FAILED STATUS 52 DURATION" "$(entries | tail -2)"
check "two numbers: pages of both calls" "4" "$(ls "$R/rx" | grep -c '^page-')"

finish
