# Shell helpers for end-to-end tests of whole fax calls; source after
# tests/support/sender/home.sh.
#   session_home              a sandbox ($R) with the simulated modem's
#                             capability entry, recorders and the pipe
#   make_pages                netpbm pages in $R/pages (cover.g3, text.g3 and
#                             their .pbm bitmaps) and a page of 0x10 bytes
#   start_modem ARGS...       starts class2sim (standard answers plus ARGS),
#                             its port in $PORT
#   stop_modem                ends it: transcript in $R/transcript, pages in $R/rx
#   run_job ARGS...           sendurant -x job1 ... in the sandbox with a
#                             reader on the pipe; exit status in $RC
#   run_job_async / wait_job  the same in the background
#   entries                   the status file without times and the PROCID line
: "${VL_BUILD_DIR:?}" "${VL_FAXFIXTURE:?}"
CLASS2SIM=$VL_BUILD_DIR/tests/support/modem/class2sim
MAKE_PAGE=$VL_SOURCE_DIR/tests/support/make_g3_page
MODEM_PID=""

session_home() {
  new_sandbox
  install_recorders
  mkfifo -m 600 "$R/home/_vlpipe"
  mkdir -p "$R/rx" "$R/pages"
  cp "$VL_SOURCE_DIR/tests/support/modem/modems" "$R/home/modems"
}

make_pages() {
  "$MAKE_PAGE" "Cover of the session test" "$R/pages/cover.pbm" "$R/pages/cover.g3"
  "$MAKE_PAGE" "Page two: 0123456789 ABCDEFGHIJ" "$R/pages/text.pbm" "$R/pages/text.g3"
  head -c 3000 /dev/zero | tr '\0' '\020' > "$R/pages/dle.bin"
}

start_modem() {
  coproc MODEM { exec "$CLASS2SIM" --transcript "$R/transcript" --pages "$R/rx" "$@"; }
  MODEM_PID=$MODEM_PID
  read -r PORT <&"${MODEM[0]}"
  printf '%s:SIMTEC,FAX2,1.0:9600:9600:1:2:IBMCOM:+1 555 0100\n' "$PORT" > "$R/home/device.fax"
}

stop_modem() {
  [[ -n $MODEM_PID ]] || return 0
  kill -TERM "$MODEM_PID"
  wait "$MODEM_PID" 2>/dev/null
  MODEM_PID=""
}

run_job() {
  sb bash -c '
    cat /srv/vl/home/_vlpipe > /srv/vl/fifo.out & reader=$!
    exec 3>/srv/vl/home/_vlpipe
    /srv/vl/sendurant -x job1 -f device.fax "$@"; rc=$?
    exec 3>&-; wait $reader; exit $rc' run_job "$@"
  RC=$?
  return $RC
}

# run_job_async ARGS...: the same in the background; wait_job collects $RC.
run_job_async() {
  run_job "$@" &
  JOB_PID=$!
}
wait_job() { wait "$JOB_PID"; RC=$?; }

# The sender's process id, from the PROCID line of the status file.
sender_pid() { sed -n 's/^PROCID: //p' "$R/home/send/status/job1" 2>/dev/null | tail -1; }

# Waits until the spooler's recorder holds a report other than "6" (the
# report made at the dial, which the final one follows).
wait_for_report() {
  local i
  for i in $(seq 300); do
    [[ -e $R/tmp/record.vlspool ]] && ! grep -q '^args=-stat job1 6$' "$R/tmp/record.vlspool" && return 0
    sleep 0.1
  done
  return 1
}

# same_bitmap NAME RECEIVED-G3 EXPECTED-PBM: netpbm decodes the page the
# modem received (LSB first, as the data file stores it) to the bitmap the
# page was made from.
same_bitmap() {
  if g3topbm -reversebits "$2" 2>/dev/null | cmp -s - "$3"; then printf 'ok   %s\n' "$1"
  else printf 'FAIL %s\n' "$1"; FAILURES=$((FAILURES + 1)); fi
}

entries() {
  sed -E -e 's/ (@|DURATION) [0-9:]+$/ \1/' -e '/^PROCID: /d' "$R/home/send/status/job1"
}
