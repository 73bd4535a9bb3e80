#!/usr/bin/env bash
# What a local user can plant, swap or grow in a product home laid out by the
# install rule (`cmake --install`: only send/data open to all) against the
# real root-owned 4755 sendurant, run by that user (or by the victim whose
# job the plant aims at) in the sandbox, with the simulated class 2 modem on
# a pty. One row per plant; each row checks what the victim cares about: the
# exit status, GRAB always followed by FREE, no device lock left behind, no
# byte on a terminal the caller may not open, the owners and sizes of the
# files the sender touched, the memory the run took. Where the layout keeps
# the attacker out, root makes the plant in the attacker's place, as an older
# layout would have let the attacker.
source "$VL_SOURCE_DIR/tests/support/sender/home.sh"
: "${VL_BUILD_DIR:?}" "${VL_FAXFIXTURE:?}"
MODEMSIM=$VL_BUILD_DIR/tests/support/modem/modemsim
FAKE_RXD=$VL_BUILD_DIR/tests/support/modem/fake_rxd
SHM=""
SIMS=()
stop_sims() { for p in "${SIMS[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done; SIMS=(); }
trap 'stop_sims; stop_rxd; [[ -n $SHM ]] && rm -rf "$SHM"; [[ -n ${CG:-} ]] && drop_cgroup; [[ -n ${LINK:-} ]] && rm -f "$LINK"; cleanup_sandboxes' EXIT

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

# The home as the install rule lays it out; the job's data file belongs to $2.
hostile_home() {  # JOB OWNER
  new_sandbox
  rm -rf "$R/home"
  DESTDIR=$R cmake --install "$VL_BUILD_DIR" --prefix /home >"$R/install.out" || cat "$R/install.out"
  mkdir -p "$R/tmp" "$R/lock" && chmod 1777 "$R/tmp" "$R/lock"
  install_recorders
  install_sim_modem_entry
  "$SANDBOX" --install-setuid "$VL_PROGRAM_DIR/sendurant" "$R/suid/sendurant"
  make_fax_file "$1" >/dev/null
  chown "$2:$2" "$R/home/send/data/$1"
  start_sim modem
  PORT=$SIM_PORT
  DEV=${PORT##*/}
  chown "$2" "$PORT"
  printf '%s:SIMTEC,FAX2,1.0:9600:9600:1:2:IBMCOM:+1 555 0100\n' "$PORT" >"$R/home/device.fax"
  : >"$R/before.sh"
  # As a login puts a session into the user's cgroup: root moves the
  # caller's first process there (when the row names one) before it becomes
  # the user.
  cat >"$R/enter_cgroup" <<'SH'
#!/bin/sh
[ -s /srv/vl/cgroup.path ] && echo $$ > "$(cat /srv/vl/cgroup.path)/cgroup.procs"
exec "$@"
SH
  chmod 755 "$R/enter_cgroup"
}

# run_sender UID ARGS...: as UID, with a reader on the pipe; before.sh runs
# first in the caller's shell (limits, processes of the caller). Exit status
# in $R/rc, peak memory (KiB) in $R/tmp/maxrss.
run_sender() {
  local uid=$1; shift
  # With the daemon double on the line, it alone reads the pipe.
  sb bash -c '
    reader=""
    if [ ! -e /srv/vl/rxd.pid ]; then
      cat /srv/vl/home/_vlpipe > /srv/vl/fifo.out & reader=$!
      exec 3>/srv/vl/home/_vlpipe
    fi
    uid=$1; shift
    # The time-out is root'"'"'s: the caller could not signal the setuid sender.
    timeout -s KILL 120 /srv/vl/enter_cgroup setpriv --reuid=$uid --regid=$uid --clear-groups -- bash -c "
      exec 3>&-
      . /srv/vl/before.sh
      exec /usr/bin/time -f %M -o /tmp/maxrss /srv/vl/suid/sendurant \"\$@\"" _ "$@"
    echo $? > /srv/vl/rc
    exec 3>&-; [ -z "$reader" ] || wait $reader' _ "$uid" "$@"
  [[ -e $R/tmp/grower.pid ]] && kill "$(cat "$R/tmp/grower.pid")" 2>/dev/null
  [[ -e $R/tmp/holder.pid ]] && kill "$(cat "$R/tmp/holder.pid")" 2>/dev/null
  [[ -e $R/keep_sims ]] || stop_sims
}

# --- the plants: each sets up its row and says how the sender is run -------

# attempt CMD: the attacker (65534) runs CMD in the sandbox; "made" or "refused".
attempt() { if sb_nobody sh -c "$1" 2>/dev/null; then echo made; else echo refused; fi; }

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
  # A port outside the administrator's devices files is refused before any use.
  check "port swapped: the caller's terminal got nothing" "" "$(transcript modem)"
  check "port swapped: nothing reached the other terminal" "" "$(transcript victim)"
  rm -rf "$SHM"; SHM=""
}

# A FIFO at tmp/locks, held open and full by the caller.
plant_fifo_locks() {
  mkfifo -m 666 "$R/home/tmp/locks" && chown 65534:65534 "$R/home/tmp/locks"
  echo 'exec 4<>/srv/vl/home/tmp/locks; head -c 65536 /dev/zero >&4' >"$R/before.sh"
}
verify_fifo_locks() { :; }

# A 500 MB sparse tmp/locks (root's: a daemon's log grown large) behind a
# device lock of the caller's own live process, on a port the caller may
# use; its last record says a fax is being received.
plant_sparse_locks() {
  truncate -s 500M "$R/home/tmp/locks"
  printf '\nSTATUS: RECEIVING INCOMING FAX\tPROCID:           1 @ 10:00:00\n' >>"$R/home/tmp/locks"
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
  attempt 'echo planted >/srv/vl/home/send/status/job1' >"$R/plant.rc"
}
verify_status_for_root() {
  check "status for root's job: the plant failed" "refused" "$(cat "$R/plant.rc")"
  check "status for root's job: owner" "0" "$(stat -c %u "$R/home/send/status/job1")"
  check_match "status for root's job: written anew" "^STATUS: INITIALIZE" "$(cat "$R/home/send/status/job1")"
}

# The status file of user 1000's job, planted the same way; 1000 runs it.
plant_status_for_other() { plant_status_for_root; }
verify_status_for_other() {
  check "status for 1000's job: the plant failed" "refused" "$(cat "$R/plant.rc")"
  check "status for 1000's job: owner" "1000" "$(stat -c %u "$R/home/send/status/job1")"
  check_match "status for 1000's job: written anew" "^STATUS: INITIALIZE" "$(cat "$R/home/send/status/job1")"
}

# The caller's own debug log, planted and grown sparsely during the run
# (grown, never made: a caller who makes the file between root's removal and
# root's exclusive create only loses the log of their own run, exit 127).
plant_log_grown() {
  attempt 'echo planted >/srv/vl/home/send/log/job1' >"$R/plant.rc"
  cat >"$R/before.sh" <<'SH'
( while :; do truncate -c -s 300M /srv/vl/home/send/log/job1 2>/dev/null; sleep 0.05; done ) & echo $! > /tmp/grower.pid
SH
}
verify_log_grown() {
  check "log grown: the plant failed" "refused" "$(cat "$R/plant.rc")"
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

# --- the line, the lock, the log and the pipe ---------------------------------

# start_rxd: the receiving-daemon double holds the real line (idle, gives it
# up on GRAB, takes it back after FREE); it alone reads the pipe.
start_rxd() {
  "$FAKE_RXD" --home "$R/home" --lockdir "$R/lock" --dev "$DEV" --events "$R/events" \
    --state idle --on-grab outgoing --retake-on-free >"$R/rxd.out" &
  echo $! >"$R/rxd.pid"
  for _ in $(seq 600); do grep -q READY "$R/rxd.out" 2>/dev/null && break; sleep 0.05; done
}
stop_rxd() {
  [[ -e ${R:-}/rxd.pid ]] || return 0
  kill "$(cat "$R/rxd.pid")" 2>/dev/null; wait "$(cat "$R/rxd.pid")" 2>/dev/null
  rm -f "$R/rxd.pid" "$R/lock/LCK..$DEV"
}
events() { sed 's/^t=[0-9]* //; s/ lock=.*//' "$R/events" 2>/dev/null | tr '\n' ',' | sed 's/,$//'; }

# tmp/locks a second name of a root-only file (root makes the link in the
# attacker's place: the host protects hard links, and tmp is root's), the
# line held by a live lock of root's.
plant_locks_second_link() {
  printf 'ROOT ONLY RECORD\n' >"$R/secret" && chmod 600 "$R/secret"
  ln "$R/secret" "$R/home/tmp/locks"
  sleep 300 & echo $! >"$R/tmp/holder.pid"
  printf '%11d' "$(cat "$R/tmp/holder.pid")" >"$R/lock/LCK..$DEV"
}
verify_locks_second_link() {
  check "second link: the root file unchanged" "ROOT ONLY RECORD" "$(cat "$R/secret")"
  check "second link: nothing of it in the job's log" "0" \
    "$(cat "$R/home/send/log/job1" "$R/home/send/log/lastlog.err" 2>/dev/null | grep -c 'ROOT ONLY')"
  rm -f "$R/lock/LCK..$DEV"  # root's holder has ended
}

# The caller's own pty as the port, while the daemon double holds the real
# line; then a second user sends on the real line.
plant_own_pty() {
  start_sim mine
  chown 65534 "$SIM_PORT"
  MINE=$SIM_PORT
  start_rxd
  touch "$R/keep_sims"
  ARGS=(-d "$MINE")
}
verify_own_pty() {
  check_match "own pty: refused with a reason" "Sendurant: port $MINE is not configured" "$(cat "$R/err")"
  check "own pty: the daemon kept the line" "ready" "$(events)"
  rm -f "$R/keep_sims"
  make_fax_file job2 >/dev/null && chown 1000:1000 "$R/home/send/data/job2" && chown 1000 "$PORT"
  rm -f "$R/tmp/maxrss"
  run_sender 1000 -f device.fax -x job2 -t 5550100 -r 1 -w 1 -W 10 -l 0 2>/dev/null
  check "own pty: the second user's send after it got the line" "15" "$(cat "$R/rc")"
  for _ in $(seq 100); do [[ $(events) == *retaken ]] && break; sleep 0.1; done
  check "own pty: the daemon gave the line and took it back" \
    "ready,pipe GRAB,answered outgoing,pipe FREE,retaken" "$(events)"
  check "own pty: nothing reached the caller's pty" "" "$(transcript mine)"
  stop_rxd
}

# A lock planted in the lock directory by a user who may not open the port
# (the victim's, 0600), with a live process of theirs and a shared log of
# theirs saying a fax is being received (root makes it in their place).
plant_planted_lock() {
  chmod 600 "$PORT"
  "$SANDBOX" --root "$R" --as-nobody -- sleep 300 & echo $! >"$R/tmp/holder.pid"
  sb_nobody sh -c "printf '%11d' $(cat "$R/tmp/holder.pid") >/run/lock/LCK..$DEV"
  printf 'STATUS: RECEIVING INCOMING FAX\tPROCID: %11d @ 10:00:00\n' "$(cat "$R/tmp/holder.pid")" \
    >"$R/home/tmp/locks"
  chown 65534:65534 "$R/home/tmp/locks"
}
verify_planted_lock() {
  check "planted lock: no deferral on the planter's word" "0" "$(grep -c DEFERRED "$R/home/send/status/job1")"
  check "planted lock: the log says whose lock it is" "1" \
    "$(grep -c 'Device lock of uid 65534, who may not use the port' "$R/home/send/log/lastlog.err")"
  rm -f "$R/lock/LCK..$DEV"  # still the planter's: a live lock is never removed
}

# The caller tries the plants that once made another user's (or root's) job
# fail for good: a directory at the status path, a file at the log path, a
# directory at the copy of the last log.
plant_job_plants() {
  local cmd
  for cmd in 'mkdir /srv/vl/home/send/status/job1' 'echo x >/srv/vl/home/send/log/job1' \
             'mkdir /srv/vl/home/send/log/lastlog.err'; do
    attempt "$cmd"
  done | tr '\n' ' ' >"$R/plant.rc"
}
verify_job_plants() {
  local owner; owner=$(stat -c %u "$R/home/send/data/job1")
  check "job plants ($owner): none could be made" "refused refused refused " "$(cat "$R/plant.rc")"
  check "job plants ($owner): the victim's status file" "$owner regular file" \
    "$(stat -c '%u %F' "$R/home/send/status/job1")"
  check_match "job plants ($owner): the run's log copied" $'^\nMain: \\*\\*\\*\\*\\* STATUS and LOG created' \
    "$(cat "$R/home/send/log/lastlog.err" 2>/dev/null)"
}

# Another user's (1000) and root's finished job whose data file is gone; the
# caller makes a data file of that name and runs the job, removing files.
plant_squat() {  # VICTIM-UID
  printf 'STATUS: SENT 001 of 001 Page(s) DURATION 00:00:09\n' >"$R/home/send/status/job1"
  printf "the victim's log\n" >"$R/home/send/log/job1"
  chown "$1:$1" "$R/home/send/status/job1" "$R/home/send/log/job1"
  ARGS=(-R 3)
}
verify_squat() {  # VICTIM-UID
  check "squat on $1's job: refused" $'\nSendurant: -x: the job belongs to another user' "$(cat "$R/err")"
  check "squat on $1's job: status and log kept" \
    "STATUS: SENT 001 of 001 Page(s) DURATION 00:00:09|the victim's log|$1 $1" \
    "$(cat "$R/home/send/status/job1")|$(cat "$R/home/send/log/job1")|$(stat -c %u "$R/home/send/status/job1" "$R/home/send/log/job1" | tr '\n' ' ' | sed 's/ $//')"
}
plant_squat_other() { plant_squat 1000; }
verify_squat_other() { verify_squat 1000; }
plant_squat_root() { plant_squat 0; }
verify_squat_root() { verify_squat 0; }

# _vlpipe readable by others, as an older install left it.
plant_pipe_open() { rm -f "$R/home/_vlpipe" && mkfifo -m 644 "$R/home/_vlpipe"; }
verify_pipe_open() {
  check "open pipe: left as it was" "0 644" "$(stat -c '%u %a' "$R/home/_vlpipe")"
  check "open pipe: the run says so" "1" "$(grep -c "Can't open _vlpipe!" "$R/home/send/log/lastlog.err")"
}

# --- what the caller leaves the process: cgroup, OOM score, descriptors, --------
# file size limit, a full error stream before the grab.

# A cgroup v2 directory root makes and gives to the caller, as systemd
# delegates one to each logged-in user; empty where the kernel has none.
CG_MOUNT=$(awk '$9 == "cgroup2" { print $5; exit }' /proc/self/mountinfo)
delegated_cgroup() {
  CG=""
  [[ -n $CG_MOUNT && -e $CG_MOUNT/cgroup.procs ]] || return 1
  CG=$CG_MOUNT/vlsend-$$-$RANDOM
  mkdir "$CG" 2>/dev/null && [[ -e $CG/cgroup.freeze && -e $CG/cgroup.kill ]] || { rmdir "$CG" 2>/dev/null; CG=""; return 1; }
  chown 65534:65534 "$CG" "$CG"/cgroup.{procs,threads,subtree_control,freeze,kill}
  echo "$CG" >"$R/cgroup.path"
}
drop_cgroup() { [[ -n $CG ]] && { echo 0 >"$CG/cgroup.freeze"; rmdir "$CG" 2>/dev/null; }; rm -f "$R/cgroup.path"; CG=""; }
# The sender's cgroup line of the unified hierarchy, and process 1's.
cgroup_line() { grep '^0::' "/proc/$1/cgroup"; }

# After GRAB the caller freezes its cgroup and root's -kill follows: the run
# must end and give the line back while the cgroup stays frozen.
plant_cgroup_freeze() {
  ARGS=(-r 2 -w 60)
  when_seen "$R/fifo.out" GRAB '
    cgroup_line "$(sender_pid)" >"$R/sender.cgroup"
    sb_nobody sh -c "echo 1 > $CG/cgroup.freeze"
    root_kill
    for _ in $(seq 600); do grep -q FREE "$R/fifo.out" && break; sleep 0.1; done
    grep -c FREE "$R/fifo.out" >"$R/free.frozen"
    echo 0 >"$CG/cgroup.freeze"'
}
verify_cgroup_freeze() {
  end_actor
  check "cgroup freeze: the run is in process 1's cgroup" "$(cgroup_line 1)" "$(cat "$R/sender.cgroup")"
  check "cgroup freeze: FREE while the caller's cgroup was frozen" "1" "$(cat "$R/free.frozen")"
  killed_entry "cgroup freeze"
  reported "cgroup freeze" 11
  drop_cgroup
}

# After GRAB the caller kills every process of its cgroup: root's run goes
# on until root's -kill, and ends through its exit path.
plant_cgroup_kill() {
  ARGS=(-r 2 -w 60)
  when_seen "$R/fifo.out" GRAB '
    sb_nobody sh -c "echo 1 > $CG/cgroup.kill"
    sleep 1
    root_kill'
}
verify_cgroup_kill() { end_actor; killed_entry "cgroup kill"; reported "cgroup kill" 11; drop_cgroup; }

# The caller asks the OOM killer to take its processes first.
plant_oom_score() {
  echo 'echo 1000 > /proc/self/oom_score_adj' >"$R/before.sh"
  ARGS=(-r 2 -w 60)
  when_seen "$R/fifo.out" GRAB 'cat /proc/$(sender_pid)/oom_score_adj >"$R/sender.oom"; root_kill'
}
verify_oom_score() { end_actor; check "OOM score: the run's" "0" "$(cat "$R/sender.oom")"; reported "OOM score" 11; }

# The caller leaves a descriptor open on a file all may read; after GRAB the
# run holds none of the caller's, and its status file open for writing.
plant_inherited_fd() {
  echo 'exec 77</srv/vl/home/device.fax' >"$R/before.sh"
  ARGS=(-r 2 -w 60)
  when_seen "$R/fifo.out" GRAB '
    pid=$(sender_pid)
    { [ -e /proc/$pid/fd/77 ] && echo fd77
      for fd in /proc/$pid/fd/*; do
        case $(readlink "$fd") in
          */device.fax) echo devices-file ;;
          */send/status/job1) echo "status $(( $(awk "/^flags:/ { print \$2 }" /proc/$pid/fdinfo/${fd##*/}) % 4 ))" ;;
        esac
      done; } >"$R/sender.fds"
    root_kill'
}
verify_inherited_fd() {
  end_actor
  # O_RDWR (2) and O_APPEND: the spooler tells the job's own sender by it.
  check "inherited fd: none kept, the status file open for writing" "status 2" "$(cat "$R/sender.fds")"
  reported "inherited fd" 11
}

# The caller's error stream is a full pipe nobody reads, and the sender has
# a word for it before it asks for the line (an unknown option).
plant_stderr_full_early() {
  plant_stderr_full
  ARGS=(-Z)
}
verify_stderr_full_early() { reported "full stderr before the grab" 1; }

# The caller's file size limit, with the daemon double holding the line:
# root lifts it where it may (CAP_SYS_RESOURCE); where it may not, a limit
# that could cut the lock or the shared log ends the run before GRAB.
if prlimit --fsize=1 -- prlimit --fsize=unlimited true 2>/dev/null; then
  CUT_EXIT=15 CUT_EVENTS="ready,pipe GRAB,answered outgoing,pipe FREE,retaken" CUT_PIPE=GRAB,FREE
else
  CUT_EXIT=176 CUT_EVENTS=ready CUT_PIPE=-
fi
plant_fsize() {  # LIMIT: soft:hard, as prlimit takes it
  start_rxd
  caller_limit "$1"
}
# caller_limit SOFT:HARD: the caller's error stream goes to a reader started
# before the limit (the sender's message must not meet the limit itself);
# SIGXFSZ ignored, so /usr/bin/time's own report fails instead of dying.
caller_limit() {
  cat >"$R/before.sh" <<SH
exec 2> >(exec cat >/tmp/caller.err)
trap '' XFSZ; prlimit --pid \$\$ --fsize=$1
SH
}
verify_fsize() {  # NAME EVENTS
  for _ in $(seq 100); do [[ $(events) == *retaken || $2 == ready ]] && break; sleep 0.1; done
  check "$1: the daemon's view" "$2" "$(events)"
  check_match "$1: the shared log ends with a whole record" $'PROCID: +[0-9]+ @ [0-9:]+\n\\.$' "$(cat "$R/home/tmp/locks"; echo .)"
  if [[ $2 == ready ]]; then
    for _ in $(seq 100); do grep -q "file size limit" "$R/tmp/caller.err" 2>/dev/null && break; sleep 0.1; done
    check_match "$1: refused with the reason" "Sendurant: the file size limit \\([0-9]+ bytes\\) could cut" \
      "$(cat "$R/tmp/caller.err" 2>/dev/null)"
    check "$1: the daemon's lock untouched" "$(cat "$R/rxd.pid")" "$(tr -d ' \n' <"$R/lock/LCK..$DEV")"
  else
    # The spooler's report runs under the caller's limits too: only where
    # root lifted them does it get through.
    reported "$1" 1
  fi
  stop_rxd
}
plant_fsize_zero() { plant_fsize 0:0; }
verify_fsize_zero() { verify_fsize "file size 0" "$CUT_EVENTS"; }
plant_fsize_nine() { plant_fsize 9:9; }
verify_fsize_nine() { verify_fsize "file size 9" "$CUT_EVENTS"; }
plant_fsize_past_log() {
  start_rxd
  local past=$(( $(stat -c %s "$R/home/tmp/locks") + 20 ))
  caller_limit "$past:$past"
}
verify_fsize_past_log() { verify_fsize "file size past the log" "$CUT_EVENTS"; }
# Only the soft limit lowered: any process may raise it again.
plant_fsize_soft() { plant_fsize 0:unlimited; }
verify_fsize_soft() { verify_fsize "soft file size 0" "ready,pipe GRAB,answered outgoing,pipe FREE,retaken"; }

# --- the configured port as a link ----------------------------------------------

# Root's link in /dev (root's, writable by no one else) to the modem's
# terminal, configured by root: the run follows it.
plant_port_root_link() {
  LINK=/dev/vlmodem-$$-$RANDOM
  ln -s "$PORT" "$LINK"
  printf '%s:SIMTEC,FAX2,1.0:9600:9600:1:2:IBMCOM:+1 555 0100\n' "$LINK" >"$R/home/device.fax"
  touch "$R/keep_sims"
}
verify_port_root_link() {
  rm -f "$LINK" "$R/keep_sims"
  stop_sims
  check_match "root's link: the modem behind it was used" "ATE0V1Q0 ATS7=10 " "$(transcript modem)"
}
# A link the caller owns, in a directory the caller owns, configured by root:
# the caller could point it at another terminal, so it is refused.
plant_port_user_link() {
  SHM=$(mktemp -d /dev/shm/vlportXXXXXX)
  ln -s "$PORT" "$SHM/modem"
  chown -R -h 65534:65534 "$SHM"
  printf '%s:SIMTEC,FAX2,1.0:9600:9600:1:2:IBMCOM:+1 555 0100\n' "$SHM/modem" >"$R/home/device.fax"
  touch "$R/keep_sims"
}
verify_port_user_link() {
  rm -f "$R/keep_sims"
  stop_sims
  check_match "user's link: refused with the reason" "Sendurant: Can't open port $SHM/modem: a link on its way can be changed" "$(cat "$R/err")"
  check "user's link: nothing reached the terminal" "" "$(transcript modem)"
  rm -rf "$SHM"; SHM=""
}

# --- the job's status file and the devices file's messages ---------------------

# A caller with no right on the port names a job no one has used: no status
# file of theirs stays to block a later job of that name.
plant_status_squat() { chown 0 "$PORT" && chmod 600 "$PORT"; ARGS=(-x newjob); }
verify_status_squat() {
  check "status squat: no status file or log of the job left" "|lastlog.err" \
    "$(ls "$R/home/send/status")|$(ls "$R/home/send/log" | tr '\n' ' ' | sed 's/ $//')"
  check_match "status squat: the caller told why" "Sendurant: Can't open port $PORT: Permission denied" "$(cat "$R/err")"
}

# device.fax 0664 for a fax-admin group: set aside, and the caller is told so.
plant_devices_group() { chmod 664 "$R/home/device.fax"; }
verify_devices_group() {
  check "devices file set aside: the reason" \
    $'\nSendurant: port '"$PORT"$' is not configured in a devices file of /srv/vl/home\n\nSendurant: devices file /srv/vl/home/device.fax is set aside: it is writable by others than root' \
    "$(cat "$R/err")"
}

# --- the table ----------------------------------------------------------------
#   plant                 runs as   data owner  exit  pipe
ROWS=(
  "port_swapped           65534     65534       133   -"
  "fifo_locks             65534     65534       15    GRAB,FREE"
  "sparse_locks           65534     65534       162   -"
  "status_for_root        0         0           15    GRAB,FREE"
  "status_for_other       1000      1000        15    GRAB,FREE"
  "log_grown              65534     65534       15    GRAB,FREE"
  "lastlog_name           65534     65534       1     -"
  "port_closed            65534     65534       133   -"
  "file_limit             65534     65534       $CUT_EXIT   $CUT_PIPE"
  "signals_blocked        65534     65534       158   GRAB,FREE"
  "stopped_after_grab     65534     65534       158   GRAB,FREE"
  "quit_after_grab        65534     65534       15    GRAB,FREE"
  "stderr_reader_gone     65534     65534       15    GRAB,FREE"
  "stderr_full            65534     65534       15    GRAB,FREE"
  "itimer_virtual         65534     65534       15    GRAB,FREE"
  "tostop_terminal        65534     65534       15    GRAB,FREE"
  "data_fifo              65534     65534       15    GRAB,FREE"
  "hangup_before_use      65534     65534       15    GRAB,FREE"
  "locks_second_link      65534     65534       161   -"
  "own_pty                65534     65534       133   -"
  "planted_lock           1000      1000        161   -"
  "job_plants             1000      1000        15    GRAB,FREE"
  "job_plants             0         0           15    GRAB,FREE"
  "squat_other            65534     65534       1     -"
  "squat_root             65534     65534       1     -"
  "pipe_open              65534     65534       15    -"
)
# What the caller leaves the process, and the port, the status file and the
# devices file: tables of their own, so that each run ends well within its
# time on a loaded machine (the argument names the table).
CALLER_ROWS=(
  "cgroup_freeze          65534     65534       158   GRAB,FREE"
  "cgroup_kill            65534     65534       137   GRAB,FREE"
  "oom_score              65534     65534       158   GRAB,FREE"
  "inherited_fd           65534     65534       158   GRAB,FREE"
  "stderr_full_early      65534     65534       15    GRAB,FREE"
  "fsize_zero             65534     65534       $CUT_EXIT   -"
  "fsize_nine             65534     65534       $CUT_EXIT   -"
  "fsize_past_log         65534     65534       $CUT_EXIT   -"
  "fsize_soft             65534     65534       15    -"
)
PORT_ROWS=(
  "port_root_link         65534     65534       15    GRAB,FREE"
  "port_user_link         65534     65534       133   -"
  "status_squat           65534     65534       133   -"
  "devices_group          65534     65534       133   -"
)
case ${1:-files} in
  files) ;;
  caller) ROWS=("${CALLER_ROWS[@]}") ;;
  port) ROWS=("${PORT_ROWS[@]}") ;;
  *) echo "hostile_files_test.sh: no table $1" >&2; exit 2 ;;
esac
# The timer row weighs the caller's timer against the CPU time of the
# sender's own start; a sanitizer's runtime spends more than that before the
# program's first line, so there the row cannot tell and is left out.
if grep -q __asan_init "$VL_PROGRAM_DIR/sendurant"; then
  kept=()
  for row in "${ROWS[@]}"; do [[ $row == itimer_virtual* ]] || kept+=("$row"); done
  ROWS=("${kept[@]}")
  echo "skip itimer_virtual: the sanitizer runtime's start outlasts the timer"
fi
# The cgroup rows need a cgroup v2 hierarchy where root may make a cgroup
# and give it away.
kept=()
for row in "${ROWS[@]}"; do
  if [[ $row == cgroup_* ]] && ! { R=$(mktemp -d /tmp/vlcgXXXXXX); delegated_cgroup; }; then
    echo "skip ${row%% *}: no cgroup v2 hierarchy here in which root can delegate a cgroup"
  else
    kept+=("$row")
  fi
  [[ $row == cgroup_* ]] && { drop_cgroup 2>/dev/null; rm -rf "$R"; }
done
ROWS=("${kept[@]}")
# VL_ROWS (a pattern) runs only the rows whose plant it matches.
if [[ -n ${VL_ROWS:-} ]]; then
  kept=()
  for row in "${ROWS[@]}"; do [[ ${row%% *} =~ $VL_ROWS ]] && kept+=("$row"); done
  ROWS=("${kept[@]}")
fi
CG=""
for row in "${ROWS[@]}"; do
  read -r plant uid owner code pipe <<<"$row"
  hostile_home job1 "$owner"
  ARGS=()
  [[ $plant == cgroup_* ]] && delegated_cgroup
  "plant_$plant"
  run_sender "$uid" -f device.fax -x job1 -t 5550100 -r 1 -w 1 -W 10 -l 0 -D 8 "${ARGS[@]}" 2>"$R/err"
  check "$plant: exit status" "$code" "$(cat "$R/rc")"
  want=""; [[ $pipe != - ]] && want=${pipe//,/$'\n'}
  check "$plant: pipe" "$want" "$(cat "$R/fifo.out" 2>/dev/null)"
  "verify_$plant"
  check "$plant: no device lock left" "" "$(ls "$R/lock")"
done

finish
