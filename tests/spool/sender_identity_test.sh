#!/usr/bin/env bash
# Which process is a job's sender, and what a job may be called: a root
# process on a dead sender's pid holds no job back; a sender whose program an upgrade replaced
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

# A root process on a dead sender's pid. The victim's status file names
# the pid of a process that runs as root, started after the victim's
# dispatch, and holds the victim's status file open only for reading (an
# inherited descriptor: the file is readable to all). Only the job's own
# sender, which holds its status file open for writing, holds the job back.
# The sender itself can no longer be held before the grab by its caller
# (it closes what it inherited above stderr and never waits on its
# output), so a root-run stand-in that keeps the descriptor plays it.
use_sender fake
victim_job reuse2 "true"
expect "reuse2: dispatched" 0 "" as 0 $V -check reuse2
as 0 sh -c "printf 'STATUS: INITIALIZE @ 10:00\n' > $H/send/status/reuse2; chown $VICTIM_UID $H/send/status/reuse2; chmod 644 $H/send/status/reuse2"
as 0 sh -c "rm -f /tmp/squat2.pid"
as 0 bash -c "exec 3< $H/send/status/reuse2; echo \$\$ > /tmp/squat2.pid; exec $H/bin/sendurant -x atk2 -s 300" >/dev/null 2>&1 &
squatter=$!
wait_for_file "$ROOT/tmp/squat2.pid"
spid=$(cat "$ROOT/tmp/squat2.pid")
held=""
for _ in $(seq 600); do
  grep -q "^PROCID: $spid" "$HOST_H/send/status/atk2" 2>/dev/null &&
    ls -l "/proc/$spid/fd" 2>/dev/null | grep -q "send/status/reuse2" && held=yes && break
  sleep 0.1
done
[[ -n $held && $(awk '/^Uid:/ { print $2 }' "/proc/$spid/status") == 0 ]] || fail "the root squatter never held the victim's file"
as 0 sh -c "printf 'PROCID: $spid\n' >> $H/send/status/reuse2"
expect "reuse2: root's check starts the job again" 0 "BEFORE: status=13, trycount = 2" as 0 $V -check reuse2
[[ $(job_of reuse2 | cut -f1-3) == $'13\t01\t02' ]] || fail "a root process on a reused pid held the job back: $(job_of reuse2)"
kill -KILL "$spid" 2>/dev/null; wait "$squatter" 2>/dev/null || true
rm -f "$HOST_H/send/status/atk2"

# One rule for job names. A name vlspool -add queues is the name the
# sender's -x takes whole and accepts; a name the sender refuses, or takes
# only in part, -add refuses too. The sender runs as root, whose refused run
# keeps its status file: the file it made names the job it took.
use_sender real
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
  as 0 $H/bin/sendurant -x "$name" >/dev/null 2>&1 || true
  made=$(comm -13 <(echo "$before") <(ls "$HOST_H/send/status"))
  [[ ${made:--} == "$took" ]] || fail "job name ${name:0:20}: the sender took '${made:--}', want '$took'"
  queued=no whole=no
  [[ $added == 0 ]] && queued=yes
  [[ $made == "$name" ]] && whole=yes
  [[ $queued == "$whole" ]] || fail "job name ${name:0:20}: vlspool and the sender disagree"
  [[ -z $made ]] || rm -f "$HOST_H/send/status/$made"
  as 65534 $V -del "$name" >/dev/null 2>&1 || true
done

# An upgrade during a transmission. The install replaces the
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
