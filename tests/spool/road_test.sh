#!/usr/bin/env bash
# The whole road of fax jobs with the real programs: queued by an ordinary
# user with the setuid vlspool, dispatched by root's "vlspool -check all" (as
# the administrator's cron or timer runs it) to the real
# setuid sendurant, which takes the line from the receiving-daemon double,
# sends through the simulated class 2 modem on a pty and reports back to the
# queue. Pages the modem received are decoded by netpbm and compared with the
# bitmaps they were made from. Senders that end early (a refused option,
# another user's data file, a missing or unreadable data file, a port the user
# cannot open, a line locked by another process) leave the job in a state the
# spooler goes on from, and tell the user why in the job log. A busy number
# is tried again after RetryWait until its tries are used up, and not after.
# The product home is the one the build's install rule lays out, and one job
# belongs to a user who reaches the port only through a supplementary group.
# check, FAILURES and SANDBOX come from the sender's test helpers.
source "$(dirname "$0")/../support/sender/home.sh"
VL_BUILD_DIR=${VL_BUILD_DIR:-$(cd "$VL_PROGRAM_DIR/.." && pwd)}
VL_FAXFIXTURE=${VL_FAXFIXTURE:-$VL_BUILD_DIR/tests/support/faxfixture}
CLASS2SIM=$VL_BUILD_DIR/tests/support/modem/class2sim
FAKE_RXD=$VL_BUILD_DIR/tests/support/modem/fake_rxd
MAKE_PAGE=$VL_SOURCE_DIR/tests/support/make_g3_page
for tool in "$VL_PROGRAM_DIR/vlspool" "$VL_PROGRAM_DIR/sendurant" "$VL_FAXFIXTURE" "$CLASS2SIM" "$FAKE_RXD"; do
  [[ -x $tool ]] || { echo "FAIL: missing $tool" >&2; exit 1; }
done
command -v g3topbm >/dev/null || { echo "FAIL: netpbm's g3topbm is needed" >&2; exit 1; }

R=$(mktemp -d /tmp/vlroad.XXXXXX)
MODEM_PID="" RXD_PID="" holder=""
cleanup() {
  [[ -n $holder ]] && kill "$holder" 2>/dev/null
  [[ -n $RXD_PID ]] && kill "$RXD_PID" 2>/dev/null
  [[ -n $MODEM_PID ]] && kill "$MODEM_PID" 2>/dev/null
  wait 2>/dev/null
  [[ -n ${KEEP:-} ]] || rm -rf "$R"
}
trap cleanup EXIT
H=/srv/vl/home          # the product home as the programs see it
HH=$R/home              # the same directory from outside the sandbox
V=$H/bin/vlspool

same_bitmap() {
  if [[ -s $2 ]] && g3topbm -reversebits "$2" 2>/dev/null | cmp -s - "$3"; then printf 'ok   %s\n' "$1"
  else printf 'FAIL %s\n' "$1"; FAILURES=$((FAILURES + 1)); fi
}
# A user who reaches the port only through a supplementary group.
FAXER=vlfaxer:4250:4250:4251
nobody() { "$SANDBOX" --root "$R" --add-user "$FAXER" --as 65534:65534 -- "$@"; }
faxer() { "$SANDBOX" --root "$R" --add-user "$FAXER" --as-user vlfaxer -- "$@"; }
# What root's cron or timer runs: the dispatch of every user's jobs.
cron() { "$SANDBOX" --root "$R" --add-user "$FAXER" -- "$@"; }
queue() { cat "$HH/spool/queue" 2>/dev/null; }
# closing_entry JOB: the sender's closing status entry of the job, its
# duration left out.
closing_entry() { grep -E 'SENT|FAILED' "$HH/send/status/$1" | sed -E 's/ DURATION.*//'; }
# line JOB: the job's queue line.
line() { awk -F'\t' -v j="$1" '$9 == j' "$HH/spool/queue" 2>/dev/null; }
# wait_for_status JOB STATUS [TRIES]: until the job's line shows STATUS and its
# sender has ended (no process under the PROCID of its status file).
wait_for_status() {
  local i pid
  for i in $(seq 1 600); do
    if awk -F'\t' -v j="$1" -v s="$2" -v t="${3:-}" '$9 == j && $1 == s && (t == "" || $3 == t) { f = 1 } END { exit !f }' "$HH/spool/queue" 2>/dev/null; then
      pid=$(sed -n 's/^PROCID: //p' "$HH/send/status/$1" 2>/dev/null | tail -1)
      [[ -z $pid ]] || ! kill -0 "$pid" 2>/dev/null && return 0
    fi
    sleep 0.1
  done
  echo "job $1 never reached status $2: $(queue)" >&2
  return 1
}

# --- the product home, as the build installs it ----------------------------
DESTDIR=$R cmake --install "$VL_BUILD_DIR" --prefix /home > "$R/install.out" || { cat "$R/install.out"; exit 1; }
check "installed: owners and modes" \
  "$(printf '%s\n' 'root 755 .' 'root 755 bin' 'root 4755 bin/sendurant' 'root 4755 bin/vlspool' 'root 755 bin/vlfwdset' \
      'root 644 config' 'root 644 device.fax' 'root 644 modems' 'root 755 send' 'root 1777 send/data' \
      'root 755 send/log' 'root 755 send/status' 'root 755 spool' 'root 755 tmp' 'root 600 _vlpipe fifo')" \
  "$(cd "$HH" && stat -c '%U %a %n' . bin bin/sendurant bin/vlspool bin/vlfwdset config device.fax modems send \
      send/data send/log send/status spool tmp && stat -c '%U %a %n %F' _vlpipe)"
mkdir -p "$R/l1/rx" "$R/pages" "$R/lock"
chmod 1777 "$R/lock"
printf 'Retries 3\nRetryWait 0\n' > "$HH/config"

"$MAKE_PAGE" "Cover of the road test" "$R/pages/cover.pbm" "$R/pages/cover.g3"
"$MAKE_PAGE" "Road page two: 0123456789 ABCDEFGHIJ" "$R/pages/text.pbm" "$R/pages/text.g3"
"$VL_FAXFIXTURE" "$HH/send/data/road1" -c "$R/pages/cover.g3" "$R/pages/text.g3" >/dev/null
"$VL_FAXFIXTURE" "$HH/send/data/road2" "$R/pages/text.g3" >/dev/null
chmod 644 "$HH"/send/data/*
chown 65534:65534 "$HH"/send/data/*   # the jobs belong to the user who queues them

# start_line DIR [MODEM OPTIONS...]: the simulated modem (the busy number
# never answers) on a new pty, the devices line pointing at it, and the
# receiving-daemon double holding the line, yielding it on GRAB. stop_line
# ends both; the modem's transcript and received pages are then in DIR.
start_line() {
  LINE=$1; shift
  mkdir -p "$LINE/rx"
  coproc MODEM { exec "$CLASS2SIM" --transcript "$LINE/transcript" --pages "$LINE/rx" --answer "ATDT5550999::BUSY" "$@"; }
  MODEM_PID=$MODEM_PID
  read -r PORT <&"${MODEM[0]}"
  DEV=${PORT##*/}
  # The sender opens the port with the rights of the user who queued the job.
  chown 65534 "$PORT"
  # The installed devices file, pointed at the simulated modem's port.
  sed -i "s|^[^:]*:|$PORT:|" "$HH/device.fax"
  "$FAKE_RXD" --home "$HH" --lockdir "$R/lock" --dev "$DEV" --events "$LINE/events" \
    --state idle --on-grab outgoing --retake-on-free > "$LINE/rxd.out" &
  RXD_PID=$!
  for _ in $(seq 600); do grep -q READY "$LINE/rxd.out" 2>/dev/null && break; sleep 0.05; done
  check "daemon ready" "READY" "$(grep -o READY "$LINE/rxd.out")"
}
stop_line() {
  kill "$RXD_PID" 2>/dev/null; wait "$RXD_PID" 2>/dev/null; RXD_PID=""
  kill -TERM "$MODEM_PID" 2>/dev/null; wait "$MODEM_PID" 2>/dev/null; MODEM_PID=""
  rm -f "$HH/_vlpipe" "$R/lock/LCK..$DEV"
}

SEND="-D 9 -f device.fax -r 1 -w 1 -W 10"

# --- one job, sent ----------------------------------------------------------
start_line "$R/l1"
nobody $V -add "sendurant -x road1 $SEND -t 5550100" 1 Bob Alice road1; rc=$?
check "add: exit status" 0 "$rc"
check "add: queued, untried" $'01\t01\t00\t03\t65534' "$(line road1 | cut -f1-5)"
cron $V -check all > "$R/check1.out" 2>&1; rc=$?
check "check all: exit status" 0 "$rc"
wait_for_status road1 07
check "sent: queue line" $'07\t01\t01\t03\t65534' "$(line road1 | cut -f1-5)"
check "sent: closing status entry" "STATUS: SENT 002 of 002 Page(s)" \
  "$(closing_entry road1)"
check "sent: status file owner" "65534" "$(stat -c %u "$HH/send/status/road1")"
for _ in $(seq 300); do grep -q retaken "$R/l1/events" && break; sleep 0.1; done
check "sent: line taken and given back" $'GRAB\nFREE\nretaken' \
  "$(grep -o -e 'pipe [A-Z]*' -e 'retaken' "$R/l1/events" | sed 's/^pipe //')"
check "sent: device lock back with the daemon" "$(printf '%11d' "$RXD_PID")" "$(cat "$R/lock/LCK..$DEV" 2>/dev/null)"
cron $V -check all > /dev/null 2>&1
sleep 0.5
stop_line
check "sent: one number dialled, once" "ATDT5550100" "$(grep '^ATDT' "$R/l1/transcript")"
check "sent: two pages arrived" "2" "$(ls "$R/l1/rx" | grep -c '^page-')"
same_bitmap "sent: cover page decodes to its bitmap" "$R/l1/rx/page-1.bin" "$R/pages/cover.pbm"
same_bitmap "sent: text page decodes to its bitmap" "$R/l1/rx/page-2.bin" "$R/pages/text.pbm"

# --- a port reached only through the user's group --------------------------
# The job's owner is in the port's group only as a supplementary group, and
# the dispatch is root's: the job still opens the port.
start_line "$R/l4"
chown root:4251 "$PORT"; chmod 660 "$PORT"
cp -p "$HH/send/data/road2" "$HH/send/data/road9"; chown 4250:4250 "$HH/send/data/road9"
faxer $V -add "sendurant -x road9 $SEND -t 5550100" 1 Gus Gus road9 >/dev/null 2>&1
cron $V -check all > "$R/check-group.out" 2>&1
wait_for_status road9 07
check "group port: sent" $'07\t01\t01\t03\t4250' "$(line road9 | cut -f1-5)"
check "group port: closing status entry" "STATUS: SENT 001 of 001 Page(s)" \
  "$(closing_entry road9)"
# The debug log the run kept is handed to the job's owner once copied, so the
# owner's -del takes it with the job's other files; root's copy stays.
check "group port: kept debug log is the owner's" "4250 644" "$(stat -c '%u %a' "$HH/send/log/road9")"
faxer $V -del road9 >/dev/null 2>&1
check "group port: del leaves none of the job's files" "" \
  "$(cd "$HH/send" && ls -d data/road9 status/road9 log/road9 2>/dev/null)"
check "group port: root's copy of the last log stays" "0" "$(stat -c %u "$HH/send/log/lastlog.ok")"
stop_line


# --- runs that end early leave the job in a sound state --------------------
# The job log /tmp/.vl_log of the sandbox (root's alone).
joblog() { cat "$R/tmp/.vl_log" 2>/dev/null; }
# A job's command line that leaves its shell's pid in /tmp/JOB.pid and then
# becomes the sender, so the test waits for that process alone.
pid_then() { echo "echo \$\$ > /tmp/$1.pid; exec $2"; }
# sender_gone JOB: waits until the job's latest run has ended.
sender_gone() {
  local i pid=""
  for i in $(seq 1 600); do
    [[ -n $pid ]] || pid=$(cat "$R/tmp/$1.pid" 2>/dev/null) || true
    if [[ -n $pid && ! -e /proc/$pid ]]; then rm -f "$R/tmp/$1.pid"; return 0; fi
    sleep 0.1
  done
  return 1
}
start_line "$R/l3"
# A refused option ends the sender before it can report: the job stays at 13,
# and once its sender is dead the next check starts it again.
nobody $V -add "$(pid_then road3 "sendurant -x road3 $SEND -t 5550100 -p ../x")" 1 Eve Eve road3 >/dev/null 2>&1
cron $V -check all > /dev/null 2>&1
sender_gone road3
check "refused option: dispatched, no report" $'13\t01\t01' "$(line road3 | cut -f1-3)"
check "refused option: told in the job log" "1" "$(joblog | grep -c 'Sendurant: .*-p')"
cron $V -check all > /dev/null 2>&1; rc=$?
sender_gone road3
check "refused option: a dead sender's job is started again" "0 "$'13\t01\t02' "$rc $(line road3 | cut -f1-3)"
# Started at its last try, the job shows 13 (dispatched) with its tries used
# up, and nothing starts it again: no sender ever reports on it.
cron $V -check all > /dev/null 2>&1
sender_gone road3
cron $V -check all > /dev/null 2>&1; rc=$?
check "refused option: last try, then never again" "55 "$'13\t01\t03\t03' "$rc $(line road3 | cut -f1-4)"
nobody $V -del road3 > /dev/null 2>&1
# A data file that is not the queuing user's own: the spooler refuses to
# queue the name; one placed after the job was queued, the sender refuses.
cp -p "$HH/send/data/road2" "$HH/send/data/road8"; chown root:root "$HH/send/data/road8"
nobody $V -add "sendurant -x road8 $SEND -t 5550100" 1 Eve Eve road8 >/dev/null 2>&1; rc=$?
check "another user's data file: not queued" "1 " "$rc $(line road8)"
mv "$HH/send/data/road8" "$R/road8"
nobody $V -add "$(pid_then road8 "sendurant -x road8 $SEND -t 5550100")" 1 Eve Eve road8 >/dev/null 2>&1
mv "$R/road8" "$HH/send/data/road8"
cron $V -check all > /dev/null 2>&1
sender_gone road8
check "another user's data file: dispatched, no report" $'13\t01\t01' "$(line road8 | cut -f1-3)"
check "another user's data file: told in the job log" "1" "$(joblog | grep -c 'Sendurant: -x: the job belongs to another user')"
nobody $V -del road8 > /dev/null 2>&1
# Early ends that go through the exit path report status 1: tried again later,
# and the user reads why in the status file and in the job log.
early_end() {  # NAME JOB WANT_STATUS_ENTRY WANT_LOG_TEXT
  nobody $V -add "sendurant -x $2 $SEND -t 5550100" 1 Eve Eve "$2" >/dev/null 2>&1
  cron $V -check all > /dev/null 2>&1
  wait_for_status "$2" 01 01
  check "$1: queue line" $'01\t01\t01\t03' "$(line "$2" | cut -f1-4)"
  check "$1: status entry" "$3" "$(grep -o 'FAILED - [A-Z ]*[A-Z]' "$HH/send/status/$2" 2>/dev/null | sed 's/ DURATION$//')"
  [[ -z $4 ]] || check "$1: job log" "1" "$(joblog | grep -c -- "$4")"
  nobody $V -del "$2" > /dev/null 2>&1
}
early_end "missing data file" road4 "FAILED - NO FAX FILE" "Sendurant: Couldn't open fax file /srv/vl/home/send/data/road4: No such file or directory"
cp -p "$HH/send/data/road2" "$HH/send/data/road5"; chmod 000 "$HH/send/data/road5"
early_end "data file the user cannot read" road5 "FAILED - NO FAX FILE" "Sendurant: Couldn't open fax file /srv/vl/home/send/data/road5: Permission denied"
cp -p "$HH/send/data/road2" "$HH/send/data/road6"
chown root "$PORT"; chmod 600 "$PORT"
# Refused the port, the user's run leaves no status file: the reason is in the job log.
early_end "port the user cannot open" road6 "" "Sendurant: Can't open port $PORT: Permission denied"
chown 65534 "$PORT"
# The line held by another live process that keeps no shared status log.
kill "$RXD_PID"; wait "$RXD_PID" 2>/dev/null; RXD_PID=""
sleep 300 & holder=$!
printf '%11d\n' "$holder" > "$R/lock/LCK..$DEV"
cp -p "$HH/send/data/road2" "$HH/send/data/road7"
rm -f "$HH/tmp/locks"
early_end "port locked by another process" road7 "" ""
kill "$holder"; wait "$holder" 2>/dev/null; holder=""
stop_line

# --- a lost final report: sent runs recorded as sent, failed runs tried again
# Root's jobs whose command line holds the run lock until the sender's own
# report has given up (exit 4 after its ten one-second tries, begun before
# the sender ended), so the report is lost; the next check reads
# the job's status file instead. A run whose pages went out but whose call
# ended in a hang-up code failed: it is started again, never recorded as sent.
lost_report() {  # JOB: queues it and dispatches it once; the report is lost
  cp -p "$HH/send/data/road2" "$HH/send/data/$1"; chown 0:0 "$HH/send/data/$1"
  "$SANDBOX" --root "$R" -- $V -add "$(pid_then "$1" "flock -o $H/spool/lock sh -c 'sendurant -x $1 $SEND -t 5550100; sleep 13'")" \
    1 Ann Ann "$1" >/dev/null 2>&1
  cron $V -check all > /dev/null 2>&1
  sender_gone "$1"
}
start_line "$R/l5"
lost_report road10
check "lost report, sent: still dispatched" $'13\t01\t01' "$(line road10 | cut -f1-3)"
check "lost report, sent: closing status entry" "STATUS: SENT 001 of 001 Page(s)" \
  "$(closing_entry road10)"
cron $V -check all > "$R/check-lost-sent.out" 2>&1; rc=$?
check "lost report, sent: recorded as sent, nothing started" "55 "$'07\t01\t01' "$rc $(line road10 | cut -f1-3)"
check "lost report, sent: said so" "1" "$(grep -c 'road10 was sent but its report was lost' "$R/check-lost-sent.out")"
stop_line
check "lost report, sent: dialled once" "1" "$(grep -c '^ATDT5550100' "$R/l5/transcript")"
start_line "$R/l6" --final-hangup 50
lost_report road11
check "lost report, hang-up: still dispatched" $'13\t01\t01' "$(line road11 | cut -f1-3)"
check "lost report, hang-up: closing status entry" "STATUS: FAILED STATUS 50" \
  "$(closing_entry road11)"
cron $V -check all > "$R/check-lost-failed.out" 2>&1; rc=$?
sender_gone road11
check "lost report, hang-up: started again, not recorded as sent" "0 "$'13\t01\t02' "$rc $(line road11 | cut -f1-3)"
check "lost report, hang-up: not said to be sent" "0" "$(grep -c 'was sent' "$R/check-lost-failed.out")"
stop_line
check "lost report, hang-up: the page went out, then dialled again" "1 2" \
  "$(ls "$R/l6/rx" | grep -c '^page-1') $(grep -c '^ATDT5550100' "$R/l6/transcript")"
"$SANDBOX" --root "$R" -- $V -del road10 road11 > /dev/null 2>&1

# --- a busy number: tried again after RetryWait, until its tries are used up
# RetryWait is counted in whole minutes: one minute between the tries.
printf 'Retries 3\nRetryWait 1\n' > "$HH/config"
start_line "$R/l2"
nobody $V -add "sendurant -x road2 $SEND -t 5550999" 1 Carol Dave road2; rc=$?
check "busy: add" 0 "$rc"
cron $V -check all > "$R/check-busy0.out" 2>&1; rc=$?
check "busy: not due before RetryWait has passed" 55 "$rc"
# The owner may send it at once; that counts as its first try.
nobody $V -send road2 > "$R/check-busy1.out" 2>&1
for try in 1 2 3; do
  wait_for_status road2 02 "0$try"
  check "busy: try $try ends at 2" $'02\t01\t0'"$try"$'\t03\t65534' "$(line road2 | cut -f1-5)"
  # The next dispatch takes the line from the daemon again.
  for _ in $(seq 300); do [[ $(grep -c retaken "$R/l2/events") -ge $try ]] && break; sleep 0.1; done
  [[ $try == 3 ]] && break
  cron $V -check all > /dev/null 2>&1; rc=$?
  check "busy: try $try, not due yet" 55 "$rc"
  changed=$(line road2 | cut -f6)
  while (($(date +%s) < changed + 60)); do sleep 1; done
  cron $V -check all > "$R/check-busy$((try + 1)).out" 2>&1; rc=$?
  check "busy: due again after RetryWait, started" 0 "$rc"
done
# Its tries used up, nothing starts it again, not even -send.
cron $V -check all > /dev/null 2>&1; rc=$?
check "busy: tries used up, check starts nothing" 55 "$rc"
nobody $V -send road2 > /dev/null 2>&1; rc=$?
check "busy: tries used up, send starts nothing" 55 "$rc"
sleep 1
check "busy: final queue line" $'02\t01\t03\t03\t65534' "$(line road2 | cut -f1-5)"
stop_line
check "busy: dialled three times" "3" "$(grep -c '^ATDT5550999' "$R/l2/transcript")"
check "busy: the first job stays sent" "07" "$(line road1 | cut -f1)"
nobody $V -purge 7 > /dev/null 2>&1
check "purge: the sent job's files are gone, its debug log too" "" \
  "$(cd "$HH/send" && ls -d data/road1 status/road1 log/road1 2>/dev/null)"

if [[ $FAILURES != 0 ]]; then
  echo "--- queue"; queue; echo "--- job log"; cat "$R/tmp/.vl_log" 2>/dev/null
  for f in "$R"/check*.out; do echo "--- $f"; cat "$f"; done
  for f in "$HH"/send/log/*; do echo "--- $f"; tail -20 "$f"; done
  for f in "$R"/l*/events; do echo "--- $f"; cat "$f"; done
  echo "$FAILURES failed"; exit 1
fi
echo "all passed"
