#!/usr/bin/env bash
# End-to-end runs of the real sendurant in the sandbox against the simulated
# modem (a pty) and the receiving-daemon double: the hand-over of the line and
# the initialisation of the modem, up to "Completed all initialization".
source "$VL_SOURCE_DIR/tests/support/sender/home.sh"
source "$VL_SOURCE_DIR/tests/support/modem/session.sh"
T='[0-2][0-9]:[0-5][0-9]:[0-5][0-9]'
RUN=(-D 9 -f device.fax -x job1 -t 5550100 -r 1 -w 1 -W 10 -l 0)

# The idle daemon yields the line; both init strings are answered OK; at the
# end the sender frees the line and the daemon takes it back.
new_sandbox
start_modem --accept-init --reply ATS7=10=ERROR --reply ATH=OK
modem_home
start_daemon --state idle --on-grab outgoing --retake-on-free
sb /srv/vl/sendurant "${RUN[@]}" -d "$PORT"; rc=$?
for _ in $(seq 300); do grep -q retaken "$R/events" && break; sleep 0.1; done
lock_after=$(cat "$R/lock/LCK..$DEV")
stop_daemon; stop_modem
sender=$(sed -n 's/^PROCID: //p' "$R/home/send/status/job1")
check_match "yield: reached the dial loop" $'\nMain: Completed all initialization, ready to send' \
  "$(cat "$R/home/send/log/job1")"
check "yield: exit status (the modem refuses the wait for a carrier)" 15 $rc
check "yield: modem dialogue" "ATZ ATE0V1Q0 ATS7=10 ath" "$(awk '$2 !~ /VIOLATION/ {printf "%s%s", s, $2; s=" "}' "$R/transcript")"
check "yield: no unexpected command" "" "$(grep VIOLATION "$R/transcript")"
check "yield: XON/XOFF and raw mode on the port" "1400 1400 1400 1400" \
  "$(awk '{sub("iflag=", "", $4); printf "%s%s", s, $4; s=" "}' "$R/transcript")"
# GRAB while the daemon held the line; FREE after the sender removed the
# shared status log that ended with its claim (so the daemon's new log, made
# when it takes the line back, is never removed by the sender); then the
# daemon's own lock again. The sender writes FREE before it removes its lock,
# but the double may read the pipe only after the removal, so either holder
# is right at that moment.
check "yield: the hand-over both ways" "pipe GRAB lock=$RXD_PID last=STATUS:_WAITING_FOR_INCOMING_CALL
pipe FREE lock=sender-or-none last=none
retaken" "$(grep -o -e 'pipe .*' -e 'retaken' "$R/events" |
  sed -e "s/^pipe FREE lock=\($sender\|none\) /pipe FREE lock=sender-or-none /")"
check "yield: the daemon holds the line again" "$(printf '%11d' "$RXD_PID")" "$lock_after"
check "yield: the daemon's new shared status log is there" "STATUS: WAITING FOR INCOMING CALL" \
  "$(grep -o 'STATUS: WAITING FOR INCOMING CALL' "$R/home/tmp/locks" 2>/dev/null)"

# The daemon is receiving: deferred at once (-l 0), the port is never touched.
new_sandbox
start_modem --accept-init
modem_home
start_daemon --state receiving
sb /srv/vl/sendurant "${RUN[@]}" -d "$PORT"; rc=$?
lock_after=$(cat "$R/lock/LCK..$DEV")
stop_daemon; stop_modem
check "receiving: exit status" 162 $rc
check_match "receiving: deferral entry" \
  "STATUS: DEFERRED 0 MINUTES FOR RECEIVING.PROCID: +$RXD_PID @ $T" "$(cat "$R/home/send/status/job1")"
check "receiving: modem untouched" "" "$(cat "$R/transcript")"
check "receiving: no grab" "" "$(grep -o 'pipe GRAB.*' "$R/events")"
check "receiving: the daemon keeps its lock" "$(printf '%11d' "$RXD_PID")" "$lock_after"

# The modem refuses the first init string: three tries, then 175.
new_sandbox
start_modem --reply ATZ=ERROR
modem_home
start_daemon --state idle --on-grab outgoing
sb /srv/vl/sendurant "${RUN[@]}" -d "$PORT"; rc=$?
stop_daemon; stop_modem
check "init refused: exit status" 175 $rc
check "init refused: three tries" "ATZ ATZ ATZ" "$(awk '{printf "%s%s", s, $2; s=" "}' "$R/transcript")"
check_match "init refused: entry" "STATUS: FAILED - INITIALIZE 1 @ $T" "$(cat "$R/home/send/status/job1")"

# No entry for the modem in the capability database: 134.
new_sandbox
start_modem --accept-init
modem_home
sed -i 's/SIMTEC,FAX2,1.0/NOSUCH,MODEM/' "$R/home/device.fax"
sb /srv/vl/sendurant "${RUN[@]}" -d "$PORT"; rc=$?
stop_modem
check "unknown modem: exit status" 134 $rc
check_match "unknown modem: entry" "STATUS: FAILED - INVALID MODEM @ $T" "$(cat "$R/home/send/status/job1")"

# A link and a FIFO planted at the lock path by an unprivileged user, run
# with the setuid copy: the link's target is untouched, nothing blocks.
for plant in link fifo; do
  new_sandbox
  start_modem --accept-init --reply ATS7=10=ERROR --reply ATH=OK
  modem_home
  chmod 666 "$PORT"
  mkdir -p "$R/lock" && chmod 1777 "$R/lock"
  echo keep >"$R/victim"
  chown 65534:65534 "$R/home/send/data/job1"
  "$SANDBOX" --install-setuid "$VL_PROGRAM_DIR/sendurant" "$R/suid/sendurant"
  if [[ $plant == link ]]; then sb_nobody ln -s /srv/vl/victim "/run/lock/LCK..$DEV"
  else sb_nobody mkfifo -m 666 "/run/lock/LCK..$DEV"; fi
  timeout 60 "$SANDBOX" --root "$R" --as-nobody -- /srv/vl/suid/sendurant "${RUN[@]}" -d "$PORT"; rc=$?
  stop_modem
  check "planted $plant: no hang, through the dial loop" 15 $rc
  check "planted $plant: target untouched" "keep" "$(cat "$R/victim")"
  check "planted $plant: nothing left at the lock path" "no" \
    "$( [[ -e $R/lock/LCK..$DEV || -L $R/lock/LCK..$DEV ]] && echo yes || echo no)"
done

finish
