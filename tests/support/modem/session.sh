# Shell helpers for end-to-end runs of sendurant against the simulated modem
# and the receiving-daemon double; source after tests/support/sender/home.sh.
#   start_modem ARGS...   starts modemsim; sets PORT (/dev/pts/N), DEV (N), MODEM_PID
#   stop_modem            ends it; the transcript is then in $R/transcript
#   start_daemon ARGS...  starts fake_rxd for $R; sets RXD_PID
#   stop_daemon
#   modem_home            puts the capability database, the devices line and
#                         the data file job1 into $R/home
DOUBLES=$VL_BUILD_DIR/tests/support/modem

start_modem() {
  "$DOUBLES/modemsim" --transcript "$R/transcript" "$@" >"$R/modem.out" &
  MODEM_PID=$!
  for _ in $(seq 600); do [[ -s $R/modem.out ]] && break; sleep 0.05; done
  PORT=$(head -1 "$R/modem.out")
  DEV=${PORT##*/}
}
stop_modem() { kill "$MODEM_PID" 2>/dev/null; wait "$MODEM_PID" 2>/dev/null; }

start_daemon() {
  mkdir -p "$R/lock"
  chmod 1777 "$R/lock"
  "$DOUBLES/fake_rxd" --home "$R/home" --lockdir "$R/lock" --dev "$DEV" --events "$R/events" "$@" >"$R/rxd.out" &
  RXD_PID=$!
  for _ in $(seq 600); do grep -q READY "$R/rxd.out" 2>/dev/null && break; sleep 0.05; done
}
stop_daemon() { kill "$RXD_PID" 2>/dev/null; wait "$RXD_PID" 2>/dev/null; }

modem_home() {
  cp "$VL_SOURCE_DIR/tests/support/modem/modems" "$R/home/modems"
  printf '%s:SIMTEC,FAX2,1.0:9600:9600:1:2:IBMCOM:+1 555 0100\n' "$PORT" >"$R/home/device.fax"
  head -c 300 /dev/zero | tr '\0' '\125' >"$R/page"
  "$VL_FAXFIXTURE" "$R/home/send/data/job1" "$R/page" >/dev/null
}
