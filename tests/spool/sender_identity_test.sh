#!/usr/bin/env bash
# Which process is a job's sender, and what a job may be called, with the
# real setuid sender in the home: another user's run of the sender on a dead
# sender's pid holds no job back; a sender whose program an upgrade replaced
# is still the job's sender; and vlspool -add queues a job only under a name
# the sender's -x takes whole and accepts.
source "$(dirname "$0")/e2e_lib.sh"

setup_home
job_of() { awk -F'\t' -v j="$1" '$9 == j' "$HOST_H/spool/queue"; }
# victim_job NAME CMD: CMD queued by the victim as job NAME, its data file made.
victim_job() {
  as_victim sh -c "echo data > $H/send/data/$1"
  expect "add $1" 0 "" as_victim $V -add "$2" 1 t f "$1"
}

# The program a job's command runs: the installed setuid sender, or the
# stand-in that reports as it does.
use_sender() {
  if [[ $1 == real ]]; then "$SANDBOX" --install-setuid "$VL_PROGRAM_DIR/sendurant" "$HOST_H/bin/sendurant"
  else install -m 755 "$VL_FAKE_SENDER" "$HOST_H/bin/sendurant"; fi
}

# Finding: the real setuid sender on a dead sender's pid. A user's sender
# (root once it has made itself root, started after the victim's dispatch)
# holds the victim's status file open for reading, inherited, and blocks
# writing to a full stderr pipe; the victim's file names its pid. Only the
# job's own sender, which holds its status file open for writing, holds
# the job back.
use_sender real
victim_job reuse2 "true"
expect "reuse2: dispatched" 0 "" as 0 $V -check reuse2
as_victim sh -c "printf 'STATUS: INITIALIZE @ 10:00\n' > $H/send/status/reuse2"
as 65534 sh -c "rm -f /tmp/squat2.pid; mkfifo /tmp/full.fifo"
FILL='perl -e '"'"'use Fcntl; open(my $w, ">&=", 5) or die "fd 5: $!"; my $f = fcntl($w, F_GETFL, 0); fcntl($w, F_SETFL, $f | O_NONBLOCK) or die; 1 while defined syswrite($w, "x" x 4096); fcntl($w, F_SETFL, $f) or die'"'"
as 65534 bash -c "exec 3< $H/send/status/reuse2 5<>/tmp/full.fifo; $FILL; echo \$\$ > /tmp/squat2.pid; exec $H/bin/sendurant -x atk2 2>&5" >/dev/null 2>&1 &
squatter=$!
wait_for_file "$ROOT/tmp/squat2.pid"
spid=$(cat "$ROOT/tmp/squat2.pid")
# It has made itself root and opened its own status file; then it blocks.
blocked=""
for _ in $(seq 300); do
  grep -q "^PROCID: $spid" "$HOST_H/send/status/atk2" 2>/dev/null && [[ $(cat "/proc/$spid/wchan" 2>/dev/null) == *pipe_write* ]] &&
    blocked=yes && break
  sleep 0.1
done
[[ -n $blocked && $(awk '/^Uid:/ { print $2 }' "/proc/$spid/status") == 0 ]] || fail "the squatting sender never blocked as root"
as_victim sh -c "printf 'PROCID: $spid\n' >> $H/send/status/reuse2"
expect "reuse2: root's check starts the job again" 0 "BEFORE: status=13, trycount = 2" as 0 $V -check reuse2
[[ $(job_of reuse2 | cut -f1-3) == $'13\t01\t02' ]] || fail "the real sender on a reused pid held the job back: $(job_of reuse2)"
# Killed outright: its exit path would write to the full pipe again.
kill -KILL "$spid" 2>/dev/null; wait "$squatter" 2>/dev/null || true

# Finding: one rule for job names. A name vlspool -add queues is the name
# the sender's -x takes whole and accepts; a name the sender refuses, or
# takes only in part, -add refuses too.
LONG=$(printf 'j%.0s' {1..256})
# name | add's exit | the job the sender took (its status file; "-": none)
names=(
  "plain.1|0|plain.1"
  "a:b|0|a:b"
  "lastlog.x|1|-"
  "a,b|1|a"
  'q"b|1|q'
  "x:..|1|-"
  "$LONG|1|-"
)
for row in "${names[@]}"; do
  IFS='|' read -r name want took <<<"$row"
  added=0
  as 65534 $V -add "sendurant -x '$name'" 1 t f "$name" >/dev/null 2>&1 || added=$?
  [[ $added == "$want" ]] || fail "job name ${name:0:20}: add exits $added, want $want"
  before=$(ls "$HOST_H/send/status")
  as 65534 $H/bin/sendurant -x "$name" >/dev/null 2>&1 || true
  made=$(comm -13 <(echo "$before") <(ls "$HOST_H/send/status"))
  [[ ${made:--} == "$took" ]] || fail "job name ${name:0:20}: the sender took '${made:--}', want '$took'"
  queued=no whole=no
  [[ $added == 0 ]] && queued=yes
  [[ $made == "$name" ]] && whole=yes
  [[ $queued == "$whole" ]] || fail "job name ${name:0:20}: vlspool and the sender disagree"
  [[ -z $made ]] || rm -f "$HOST_H/send/status/$made"
  as 65534 $V -del "$name" >/dev/null 2>&1 || true
done

# Finding: an upgrade during a transmission. The install replaces the
# program file while the job's sender runs: it is still the job's sender,
# root's check starts no second one, and its owner can still end it.
use_sender fake
victim_job upg "sendurant -x upg -s 120"
expect "upg: dispatched" 0 "" as 0 $V -check upg
wait_for_status upg 06
upid=$(awk '/^PROCID: / { p = $2 } END { print p }' "$HOST_H/send/status/upg")
expect "upg: check while it runs" 55 "" as 0 $V -check upg
install -m 755 "$VL_FAKE_SENDER" "$HOST_H/bin/sendurant.new"
mv -f "$HOST_H/bin/sendurant.new" "$HOST_H/bin/sendurant"
[[ $(readlink "/proc/$upid/exe") == *"(deleted)" ]] || fail "the running sender's program was not replaced"
expect "upg: check after the upgrade" 55 "" as 0 $V -check upg
[[ $(job_of upg | cut -f1-3) == $'06\t01\t01' ]] || fail "a second sender was started after the upgrade: $(job_of upg)"
expect "upg: the owner ends it after the upgrade" 0 "" as_victim $V -kill upg "$upid"
wait_for_status upg 11

finish
