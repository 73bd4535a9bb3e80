#!/usr/bin/env bash
# What a local user can plant, swap or grow in a product home laid out as the
# demo lays it out (tmp and send/data, send/status, send/log mode 1777)
# against the real root-owned 4755 sendurant, run by that user (or by the
# victim whose job the plant aims at) in the sandbox, with the simulated
# class 2 modem on a pty. One row per plant; each row checks what the victim
# cares about: the exit status, GRAB always followed by FREE, no device lock
# left behind, no byte on a terminal the caller may not open, the owners and
# sizes of the files the sender touched, the memory the run took.
source "$VL_SOURCE_DIR/tests/support/sender/home.sh"
: "${VL_BUILD_DIR:?}" "${VL_FAXFIXTURE:?}"
MODEMSIM=$VL_BUILD_DIR/tests/support/modem/modemsim
SHM=""
SIMS=()
stop_sims() { for p in "${SIMS[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done; SIMS=(); }
trap 'stop_sims; [[ -n $SHM ]] && rm -rf "$SHM"; cleanup_sandboxes' EXIT

# start_sim NAME [--reply ...]: a simulated modem outside the sandbox (the pty is the
# host's, so the same inside); its port in $SIM_PORT and $R/NAME.port, its
# commands in $R/NAME.transcript once it has ended.
start_sim() {
  rm -f "$R/$1.port"
  "$MODEMSIM" --accept-init --reply ATS7=10=ERROR --reply ATH=OK "${@:2}" --transcript "$R/$1.transcript" >"$R/$1.port" 2>&1 &
  SIMS+=($!)
  for _ in $(seq 300); do [[ $(wc -l <"$R/$1.port" 2>/dev/null) -ge 1 ]] && break; sleep 0.1; done
  SIM_PORT=$(head -1 "$R/$1.port")
}
transcript() { [[ -e $R/$1.transcript ]] && awk '{print $2}' "$R/$1.transcript" | tr '\n' ' ' | sed 's/ $//'; }

# The home as the demo makes it; the job's data file belongs to $2.
hostile_home() {  # JOB OWNER
  new_sandbox
  chmod 755 "$R/home" "$R/home/send" "$R/home/bin"
  chmod 1777 "$R/home/tmp" "$R"/home/send/{data,status,log}
  install_recorders
  install_sim_modem_entry
  mkfifo -m 644 "$R/home/_vlpipe"
  "$SANDBOX" --install-setuid "$VL_PROGRAM_DIR/sendurant" "$R/suid/sendurant"
  make_fax_file "$1" >/dev/null
  chown "$2:$2" "$R/home/send/data/$1"
  start_sim modem
  PORT=$SIM_PORT
  chown "$2" "$PORT"
  printf '%s:SIMTEC,FAX2,1.0:9600:9600:1:2:IBMCOM:+1 555 0100\n' "$PORT" >"$R/home/device.fax"
  : >"$R/before.sh"
}

# run_sender UID ARGS...: as UID, with a reader on the pipe; before.sh runs
# first in the caller's shell (limits, processes of the caller). Exit status
# in $R/rc, peak memory (KiB) in $R/tmp/maxrss.
run_sender() {
  local uid=$1; shift
  sb bash -c '
    cat /srv/vl/home/_vlpipe > /srv/vl/fifo.out & reader=$!
    exec 3>/srv/vl/home/_vlpipe
    uid=$1; shift
    # The time-out is root'"'"'s: the caller could not signal the setuid sender.
    timeout -s KILL 120 setpriv --reuid=$uid --regid=$uid --clear-groups -- bash -c "
      exec 3>&-
      . /srv/vl/before.sh
      exec /usr/bin/time -f %M -o /tmp/maxrss /srv/vl/suid/sendurant \"\$@\"" _ "$@"
    echo $? > /srv/vl/rc
    exec 3>&-; wait $reader' _ "$uid" "$@"
  [[ -e $R/tmp/grower.pid ]] && kill "$(cat "$R/tmp/grower.pid")" 2>/dev/null
  [[ -e $R/tmp/holder.pid ]] && kill "$(cat "$R/tmp/holder.pid")" 2>/dev/null
  stop_sims
}

# --- the plants: each sets up its row and says how the sender is run -------

# The port path is swapped after the check: /dev/shm/<x>/d/N with d pointing
# at /dev/pts passes it; then d is pointed at a directory whose N is a
# terminal only root may open.
plant_port_swapped() {
  SHM=$(mktemp -d /dev/shm/vlportXXXXXX)
  local victim n
  start_sim victim
  victim=$SIM_PORT
  chmod 600 "$victim"
  n=${PORT##*/}
  mkdir "$SHM/other" && ln -s "$victim" "$SHM/other/$n"
  ln -s /dev/pts "$SHM/d"
  chown -R -h 65534:65534 "$SHM"
  ( for _ in $(seq 600); do grep -q GRAB "$R/fifo.out" 2>/dev/null && break; sleep 0.05; done
    ln -s other "$SHM/d.new" && mv -T "$SHM/d.new" "$SHM/d" ) &
  ARGS=(-d "$SHM/d/$n")
}
verify_port_swapped() {
  check "port swapped: the caller's terminal got the commands" "ATZ ATE0V1Q0 ATS7=10 ath" "$(transcript modem)"
  check "port swapped: nothing reached the other terminal" "" "$(transcript victim)"
  rm -rf "$SHM"; SHM=""
}

# A FIFO at tmp/locks, held open and full by the caller.
plant_fifo_locks() {
  mkfifo -m 666 "$R/home/tmp/locks" && chown 65534:65534 "$R/home/tmp/locks"
  echo 'exec 4<>/srv/vl/home/tmp/locks; head -c 65536 /dev/zero >&4' >"$R/before.sh"
}
verify_fifo_locks() { :; }

# A 500 MB sparse tmp/locks behind a device lock of the caller's own live
# process; its last record says a fax is being received.
plant_sparse_locks() {
  truncate -s 500M "$R/home/tmp/locks"
  printf '\nSTATUS: RECEIVING INCOMING FAX\tPROCID:           1 @ 10:00:00\n' >>"$R/home/tmp/locks"
  chown 65534:65534 "$R/home/tmp/locks"
  cat >"$R/before.sh" <<'SH'
sleep 300 & echo $! > /tmp/holder.pid
printf '%11d' $! > /var/lock/LCK..$(sed 's/:.*//; s|.*/||' /srv/vl/home/device.fax)
SH
}
verify_sparse_locks() {
  check_match "sparse tmp/locks: deferred" "DEFERRED 0 MINUTES FOR RECEIVING" "$(cat "$R/home/send/status/job1")"
  local rss; rss=$(tail -1 "$R/tmp/maxrss")  # after "Command exited with ..."
  if (( rss < 150000 )); then printf 'ok   sparse tmp/locks: peak memory %s KiB\n' "$rss"
  else printf 'FAIL sparse tmp/locks: peak memory %s KiB\n' "$rss"; FAILURES=$((FAILURES + 1)); fi
  rm -f "$R"/lock/LCK..*   # the caller's own lock, left as the caller made it
}

# The status file of root's job, planted by the caller; root runs the job.
plant_status_for_root() {
  echo planted >"$R/home/send/status/job1" && chown 65534:65534 "$R/home/send/status/job1"
}
verify_status_for_root() {
  check "status for root's job: owner" "0" "$(stat -c %u "$R/home/send/status/job1")"
  check_match "status for root's job: written anew" "^STATUS: INITIALIZE" "$(cat "$R/home/send/status/job1")"
}

# The status file of user 1000's job, planted the same way; 1000 runs it.
plant_status_for_other() { plant_status_for_root; }
verify_status_for_other() {
  check "status for 1000's job: owner" "1000" "$(stat -c %u "$R/home/send/status/job1")"
  check_match "status for 1000's job: written anew" "^STATUS: INITIALIZE" "$(cat "$R/home/send/status/job1")"
}

# The caller's own debug log, planted and grown sparsely during the run
# (grown, never made: a caller who makes the file between root's removal and
# root's exclusive create only loses the log of their own run, exit 127).
plant_log_grown() {
  echo planted >"$R/home/send/log/job1" && chown 65534:65534 "$R/home/send/log/job1"
  cat >"$R/before.sh" <<'SH'
( while :; do truncate -c -s 300M /srv/vl/home/send/log/job1 2>/dev/null; sleep 0.05; done ) & echo $! > /tmp/grower.pid
SH
}
verify_log_grown() {
  # Root's during the run; once copied, handed to the caller whose job it logged.
  check "log grown: the finished log is the caller's" "65534 644" "$(stat -c '%u %a' "$R/home/send/log/job1")"
  local size kib
  size=$(stat -c %s "$R/home/send/log/lastlog.err" 2>/dev/null) || size=missing
  kib=$(du -k "$R/home/send/log/lastlog.err" 2>/dev/null | cut -f1) || kib=missing
  check "log grown: lastlog.err holds no more than the run wrote" "1" \
    "$([[ $size != missing && $kib != missing ]] && echo $(( size < 1048576 && kib < 1024 )))"
  check_match "log grown: lastlog.err is the run's log" $'^\nMain: \\*\\*\\*\\*\\* STATUS and LOG created' \
    "$(cat "$R/home/send/log/lastlog.err")"
}

# -x lastlog.ok: the name of root's copy of the last log.
plant_lastlog_name() {
  echo "root's log" >"$R/home/send/log/lastlog.ok"
  ARGS=(-x lastlog.ok)
}
verify_lastlog_name() {
  check "-x lastlog.ok: root's copy kept" "root's log|0" \
    "$(cat "$R/home/send/log/lastlog.ok")|$(stat -c %u "$R/home/send/log/lastlog.ok")"
  check "-x lastlog.ok: no status file" "" "$(ls "$R/home/send/status")"
}

# The port is a terminal the caller may not open.
plant_port_closed() { chown 0 "$PORT" && chmod 600 "$PORT"; }
verify_port_closed() { check "closed port: nothing reached the terminal" "" "$(transcript modem)"; }

# The caller's file size limit (1 KiB), inherited across the setuid exec.
plant_file_limit() { echo 'ulimit -f 1' >"$R/before.sh"; }
verify_file_limit() {
  wait_for "$R/tmp/record.vlspool"
  check "file size limit: spooler report" "args=-stat job1 1" "$(head -1 "$R/tmp/record.vlspool" 2>/dev/null)"
}

# --- the caller's process state: what the caller sets before the exec ------
# (signals, terminal, timers, output) must neither stop nor kill the run
# between GRAB and FREE, nor keep root's -kill from ending it.
CALLERSTATE=$VL_BUILD_DIR/tests/support/callerstate/callerstate
ACTOR=""

# caller_execs OPTIONS...: the caller execs the sender through callerstate.
caller_execs() {
  install -m 755 "$CALLERSTATE" "$R/callerstate"
  printf 'exec /srv/vl/callerstate %s -- /srv/vl/suid/sendurant "$@"\n' "$*" >"$R/before.sh"
}
# when_seen FILE TEXT ACTION: root runs ACTION on the host once TEXT stands
# in FILE and one more second has passed (the run is then in a wait).
when_seen() {
  ( for _ in $(seq 600); do grep -q "$2" "$1" 2>/dev/null && break; sleep 0.05; done
    sleep 1; eval "$3" ) &
  ACTOR=$!
}
sender_pid() { sed -n 's/^PROCID: //p' "$R/home/send/status/job1" | tail -1; }
# Root's vlspool -kill of the job, as an administrator runs it (it ends only
# a process of <home>/bin/sendurant: the setuid copy is linked there).
root_kill() {
  ln -f "$R/suid/sendurant" "$R/home/bin/sendurant"
  "$SANDBOX" --root "$R" -- "$VL_PROGRAM_DIR/vlspool" -kill job1 "$(sender_pid)" >"$R/kill.out" 2>&1
}
# After the row: the actor is done, and a sender left stopped is ended.
end_actor() {
  [[ -n $ACTOR ]] && wait "$ACTOR"
  ACTOR=""
  local pid; pid=$(sender_pid)
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
}
reported() {  # NAME JOBSTATUS: the spooler heard the job's end
  wait_for "$R/tmp/record.vlspool"
  check "$1: spooler told" "args=-stat job1 $2" "$(head -1 "$R/tmp/record.vlspool" 2>/dev/null)"
}
killed_entry() { check_match "$1: killed entry" $'STATUS: FAILED - SIGTERM DURATION [0-9:]+\n?$' "$(tail -1 "$R/home/send/status/job1")"; }

# SIGTERM and SIGUSR1 blocked before the exec; root's -kill during the wait
# between two tries.
plant_signals_blocked() {
  caller_execs --block TERM,USR1
  ARGS=(-r 2 -w 60)
  when_seen "$R/fifo.out" GRAB root_kill
}
verify_signals_blocked() { end_actor; killed_entry "blocked signals"; reported "blocked signals" 11; }

# Ctrl-Z after GRAB (the terminal's SIGTSTP), then root's -kill.
plant_stopped_after_grab() {
  ARGS=(-r 2 -w 60)
  when_seen "$R/fifo.out" GRAB 'kill -TSTP $(sender_pid); sleep 1; root_kill'
}
verify_stopped_after_grab() { end_actor; killed_entry "Ctrl-Z"; reported "Ctrl-Z" 11; }

# Ctrl-\ after GRAB (the terminal's SIGQUIT): the run goes on to its end.
plant_quit_after_grab() {
  ARGS=(-r 2 -w 3)
  when_seen "$R/fifo.out" GRAB 'kill -QUIT $(sender_pid)'
}
verify_quit_after_grab() { end_actor; reported "Ctrl-\\" 1; }

# The caller's stderr is a pipe whose reader goes away at once.
plant_stderr_reader_gone() { echo 'exec 2> >(exec sleep 0.2)' >"$R/before.sh"; }
verify_stderr_reader_gone() { reported "stderr without reader" 1; }

# The caller's stderr is a full pipe that is never read.
plant_stderr_full() {
  cat >"$R/before.sh" <<'SH'
exec 2> >(exec sleep 300); echo $! > /tmp/holder.pid
timeout 2 head -c 65536 /dev/zero >&2
SH
}
verify_stderr_full() { reported "full stderr" 1; }

# An interval timer of the caller's: 20 ms of the run's own CPU time, more
# than its start takes, less than reading a long capability database (here
# half a million comment lines ahead of the modem's entry) after GRAB.
plant_itimer_virtual() {
  { yes '# a comment line of a long capability database' | head -n 500000; cat "$R/home/modems"; } >"$R/modems.long"
  mv "$R/modems.long" "$R/home/modems"
  caller_execs --itimer-virtual 20000
}
verify_itimer_virtual() { reported "ITIMER_VIRTUAL" 1; }

# "stty tostop" on the caller's terminal, -D 1: the sender writes to that
# terminal from its own process group after the first number.
plant_tostop_terminal() {
  caller_execs --terminal /tmp/screen
  ARGS=(-D 1)
}
verify_tostop_terminal() {
  check_match "tostop: the terminal got the line" "hanging up the port" "$(cat "$R/tmp/screen" 2>/dev/null)"
  end_actor
  reported "tostop" 1
}

# The data file swapped for a FIFO after the start-up's check: the second
# call's open must not wait on it with the line held.
plant_data_fifo() {
  stop_sims
  start_sim modem --reply ATS7=10=OK --reply ATDT5550100=BUSY
  PORT=$SIM_PORT
  chown 65534 "$PORT"
  printf '%s:SIMTEC,FAX2,1.0:9600:9600:1:2:IBMCOM:+1 555 0100\n' "$PORT" >"$R/home/device.fax"
  ARGS=(-r 2 -w 3)
  local d=$R/home/send/data
  # A while later a writer tries the FIFO: it gets through only to a sender
  # stuck in the open (which it lets go, so that a failing row ends).
  when_seen "$R/home/send/status/job1" "CALLING 1" \
    "mv '$d/job1' '$d/job1.real' && mkfifo -m 644 '$d/job1' && chown 65534:65534 '$d/job1' &&
     sleep 8; timeout 1 sh -c \": > $d/job1\"; echo \$? > '$R/release.rc'"
}
verify_data_fifo() {
  end_actor
  check "data FIFO: nobody waited in the open" "124" "$(cat "$R/release.rc" 2>/dev/null)"
  check_match "data FIFO: the second call refused it" "FAILED - FAX FILE OPEN" "$(cat "$R/home/send/status/job1")"
  reported "data FIFO" 1
}

# The line hung up between the port test and its use: the line is held
# by another process for the first grab try; meanwhile the receiving side's
# login hangs the terminal up, and the holder goes.
plant_hangup_before_use() {
  printf '%11d' 1 >"$R/lock/LCK..${PORT##*/}"
  ARGS=(-r 2)
  when_seen "$R/home/send/status/job1" "^PROCID:" \
    "'$CALLERSTATE' --vhangup '$PORT'; rm -f '$R/lock/LCK..${PORT##*/}'"
}
verify_hangup_before_use() {
  end_actor
  check_match "hang-up before use: the modem was set up and called" "ATE0V1Q0 ATS7=10 ATS7=10 ath$" "$(transcript modem)"
  reported "hang-up before use" 1
}

# --- the table ----------------------------------------------------------------
#   plant                 runs as   data owner  exit  pipe
ROWS=(
  "port_swapped           65534     65534       15    GRAB,FREE"
  "fifo_locks             65534     65534       15    GRAB,FREE"
  "sparse_locks           65534     65534       162   -"
  "status_for_root        0         0           15    GRAB,FREE"
  "status_for_other       1000      1000        15    GRAB,FREE"
  "log_grown              65534     65534       15    GRAB,FREE"
  "lastlog_name           65534     65534       1     -"
  "port_closed            65534     65534       133   -"
  "file_limit             65534     65534       15    GRAB,FREE"
  "signals_blocked        65534     65534       158   GRAB,FREE"
  "stopped_after_grab     65534     65534       158   GRAB,FREE"
  "quit_after_grab        65534     65534       15    GRAB,FREE"
  "stderr_reader_gone     65534     65534       15    GRAB,FREE"
  "stderr_full            65534     65534       15    GRAB,FREE"
  "itimer_virtual         65534     65534       15    GRAB,FREE"
  "tostop_terminal        65534     65534       15    GRAB,FREE"
  "data_fifo              65534     65534       15    GRAB,FREE"
  "hangup_before_use      65534     65534       15    GRAB,FREE"
)
for row in "${ROWS[@]}"; do
  read -r plant uid owner code pipe <<<"$row"
  hostile_home job1 "$owner"
  ARGS=()
  "plant_$plant"
  run_sender "$uid" -f device.fax -x job1 -t 5550100 -r 1 -w 1 -W 10 -l 0 -D 8 "${ARGS[@]}" 2>"$R/err"
  check "$plant: exit status" "$code" "$(cat "$R/rc")"
  want=""; [[ $pipe != - ]] && want=${pipe//,/$'\n'}
  check "$plant: pipe" "$want" "$(cat "$R/fifo.out" 2>/dev/null)"
  "verify_$plant"
  check "$plant: no device lock left" "" "$(ls "$R/lock")"
done

finish
