#!/usr/bin/env bash
# The whole start-up of the real sendurant against the simulated class 2
# modem on a pty: devices file, capability database, grab of the free line,
# data file and port checks, both initialisation strings; the run then ends
# in the dial loop, whose wait for the carrier this modem refuses, through
# the exit path.
source "$VL_SOURCE_DIR/tests/support/sender/home.sh"
: "${VL_BUILD_DIR:?}" "${VL_FAXFIXTURE:?}"
MODEMSIM=$VL_BUILD_DIR/tests/support/modem/modemsim
T='[0-2][0-9]:[0-5][0-9]:[0-5][0-9]'

run_job() {  # AS (root|nobody) EXTRA-ARGS... -> exit status in $R/rc
  local as=$1; shift
  # The sandbox hides the host's /tmp, where a build may lie: the modem runs
  # from a copy inside the sandbox root.
  cp "$MODEMSIM" "$R/modemsim"
  # The port file of the row before must not be taken for this one before
  # the background redirection empties it: wait for a whole line of a new file.
  sb bash -c '
    rm -f /srv/vl/port
    /srv/vl/modemsim --accept-init --reply ATS7=10=ERROR --reply ATH=OK --transcript /srv/vl/transcript > /srv/vl/port & sim=$!
    for i in $(seq 300); do [ "$(wc -l < /srv/vl/port 2>/dev/null)" -ge 1 ] 2>/dev/null && break; sleep 0.1; done
    port=$(head -1 /srv/vl/port)
    printf "%s:SIMTEC,FAX2,1.0:9600:9600:1:2:IBMCOM:+1 555 0100\n" "$port" > /srv/vl/home/device.fax
    cat /srv/vl/home/_vlpipe > /srv/vl/fifo.out & reader=$!
    exec 3>/srv/vl/home/_vlpipe
    if [ '"$as"' = nobody ]; then
      chown 65534:65534 "$port"   # the caller must be allowed to use the port
      setpriv --reuid=65534 --regid=65534 --clear-groups -- /srv/vl/suid/sendurant "$@"
    else
      /srv/vl/sendurant "$@"
    fi
    echo $? > /srv/vl/rc
    exec 3>&-; kill $sim; wait $sim; wait $reader' _ "$@"
}

for as in root nobody; do
  new_sandbox
  install_recorders
  install_sim_modem_entry
  make_fax_file doc1
  mkfifo -m 600 "$R/home/_vlpipe"
  if [[ $as == nobody ]]; then
    "$SANDBOX" --install-setuid "$VL_PROGRAM_DIR/sendurant" "$R/suid/sendurant"
    chown 65534:65534 "$R/home/send/data/doc1"
  fi
  run_job $as -D 8 -f device.fax -x doc1 -t 5550100 -r 1 -w 1 -W 10
  check "$as: exit status of a refused dial loop" 15 "$(cat "$R/rc")"
  check_match "$as: status file" "^STATUS: INITIALIZE @ $T
PROCID: [0-9]+
STATUS: FAILED STATUS 9999 DURATION $T$" "$(cat "$R/home/send/status/doc1")"
  check "$as: both init strings, then the dial loop, reached the modem" "ATZ ATE0V1Q0 ATS7=10 ath" \
    "$(awk '{print $2}' "$R/transcript" | tr '\n' ' ' | sed 's/ $//')"
  check "$as: GRAB then FREE" $'GRAB\nFREE' "$(cat "$R/fifo.out")"
  check "$as: device lock released" "" "$(ls "$R/lock")"
  log=$(cat "$R/home/send/log/doc1")
  check_match "$as: log reached the dial loop" $'\nMain: Completed all initialization, ready to send' "$log"
  check_match "$as: devices line read" $'\ngetDeviceFile: Opened file OK' "$log"
  wait_for "$R/tmp/record.vlspool"
  check "$as: spooler report" "args=-stat doc1 1" "$(head -1 "$R/tmp/record.vlspool" 2>/dev/null)"
done

# The data file is opened with the caller's rights and never through a
# link, and another user's job is refused before its files are touched.
new_sandbox
install_recorders
install_sim_modem_entry
"$SANDBOX" --install-setuid "$VL_PROGRAM_DIR/sendurant" "$R/suid/sendurant"
make_fax_file unreadable
chown 65534:65534 "$R/home/send/data/unreadable" && chmod 000 "$R/home/send/data/unreadable"
make_fax_file secret
chmod 600 "$R/home/send/data/secret"
ln -s secret "$R/home/send/data/viaLink" && chown -h 65534:65534 "$R/home/send/data/viaLink"
printf 'short' > "$R/home/send/data/short"                    # less than one page header
cp "$R/secret.g3" "$R/home/send/data/headerless"              # page data without its header
chown 65534:65534 "$R/home/send/data/short" "$R/home/send/data/headerless"
for row in "unreadable 130" "viaLink 130" "secret 1" "short 131" "headerless 131"; do
  read -r job code <<<"$row"
  run_job nobody -f device.fax -x "$job" -t 5550100 -r 1 -W 10 2>"$R/err"
  check "data file $job: exit status" "$code" "$(cat "$R/rc")"
  if [[ $code == 130 ]]; then
    check_match "data file $job: entry" "STATUS: FAILED - NO FAX FILE DURATION $T$" \
      "$(tail -1 "$R/home/send/status/$job")"
  elif [[ $code == 131 ]]; then
    check_match "data file $job: no modem command" "^$" "$(cat "$R/transcript")"
  else
    check "data file $job: message" $'\nSendurant: -x: the job belongs to another user' "$(cat "$R/err")"
    check "data file $job: no status file" "" "$(ls "$R/home/send/status" | grep -x "$job")"
  fi
done

finish
