# The runner of the tables of whole calls against the simulated class 2
# modem (dialogue_step_test.sh, session_silence_test.sh,
# session_endless_test.sh). Each row is a real sendurant run; it checks the
# pages the modem received (each once, decoded equal to what was sent by
# netpbm), the exit status, the job status given to the spooler, the last
# status entries and the commands the modem heard.
# name ; simulator options ; sender options ; pages the modem received in
# order (cover, text; part: a page cut off) ; exit status ; job status ;
# last status entries ("|" between them) ; the commands of the call the
# modem heard (D dial, T AT+FDT, 0/2 AT+FET=0/2) ; optionally the pages of
# the data file (default "cover text"; "empty" a page of no data, "-N" the
# file ending N bytes early). RUN_SECS is what the sender's run of the last
# row took. Among the pages received, "empty" is a page
# begun and ended with no data. In the options "_" stands for a blank
# inside one word.
source "$VL_SOURCE_DIR/tests/support/sender/home.sh"
source "$VL_SOURCE_DIR/tests/support/session/session.sh"

SENT2='STATUS: SENT 002 of 002 Page(s) DURATION'
LAST_SENDING='STATUS: SENDING P:002 of 002 Page(s) @'
LAST_DONE='STATUS: COMPLETED P:002 of 002 Page(s) @'

# make_data_file PAGE... [-N]: the job's data file of those pages of
# $R/pages, less its last N bytes.
make_data_file() {
  local w cut=0 files=()
  : >"$R/pages/empty.g3"
  for w in "$@"; do
    case $w in
      -*) cut=${w#-} ;;
      *) files+=("$R/pages/$w.g3") ;;
    esac
  done
  "$VL_FAXFIXTURE" "$R/home/send/data/job1" "${files[@]}"
  if ((cut > 0)); then truncate -s "-$cut" "$R/home/send/data/job1"; fi
}

run_rows() {
  local row name sim_opts job_opts received code job last commands file w i
  for row in "${ROWS[@]}"; do
    IFS=';' read -r name sim_opts job_opts received code job last commands file <<<"$row"
    sim_args=()
    for w in $sim_opts; do sim_args+=("${w//_/ }"); done
    job_args=()
    for w in $job_opts; do job_args+=("${w//_/ }"); done

    session_home
    make_pages
    make_data_file ${file:-cover text}
    start_modem "${sim_args[@]}"
    local began=$SECONDS
    run_job -r 1 -w 1 -W 10 "${job_args[@]}"
    RUN_SECS=$((SECONDS - began))
    stop_modem

    check "$name: exit status" "$code" "$RC"
    wait_for_report
    check "$name: job status" "args=-stat job1 $job" "$(grep '^args=' "$R/tmp/record.vlspool")"
    check "$name: last status entries" "${last//|/$'\n'}" "$(entries | tail -n "$(tr -cd '|' <<<"$last" | wc -c | awk '{print $1 + 1}')")"
    # Each page once, decoded equal to what was sent; a page cut off only
    # where the row says so.
    whole=(${received//part/})
    check "$name: page cut off" "$([[ $received == *part* ]] && echo partial.bin)" "$(ls "$R/rx" | grep -v '^page-')"
    check "$name: pages received" "${#whole[@]}" "$(ls "$R/rx" | grep -c '^page-')"
    for i in "${!whole[@]}"; do
      if [[ ${whole[$i]} == empty ]]; then
        check "$name: page $((i + 1)) received empty" 0 "$(stat -c %s "$R/rx/page-$((i + 1)).bin" 2>&1)"
      else
        same_bitmap "$name: page $((i + 1)) received" "$R/rx/page-$((i + 1)).bin" "$R/pages/${whole[$i]}.pbm"
      fi
    done
    check "$name: commands of the call" "$commands" \
      "$(grep -E '^(ATD|AT\+FDT|AT\+FET=)' "$R/transcript" | sed -E 's/^ATD.*/D/; s/^AT\+FDT$/T/; s/^AT\+FET=//' | tr '\n' ' ' | sed 's/ $//')"
    check "$name: modem saw no fault" "" "$(grep VIOLATION "$R/transcript")"
  done
}
