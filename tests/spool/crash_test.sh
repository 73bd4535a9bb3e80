#!/usr/bin/env bash
# Runs killed at any point of a queue rewrite, or stopped by a file size
# limit, leave the queue whole: the old one or the new one, never less.
source "$(dirname "$0")/e2e_lib.sh"

setup_home
for k in 1 2 3 4 5 6 7 8; do as 0 $V -add "true" $k t f base$k >/dev/null 2>&1; done
cp "$HOST_H/spool/queue" "$ROOT/base"

# Fewer rounds with the sanitizer build, whose every start costs much more.
rounds=120
ldd "$VL_PROGRAM_DIR/vlspool" | grep -q libasan && rounds=40
cat > "$ROOT/crash.sh" <<'INNER'
V=/srv/vl/home/bin/vlspool
Q=/srv/vl/home/spool/queue
base=/srv/vl/base
n=$(wc -l < $base)
for i in $(seq 1 $1); do
  ms=$((RANDOM % 31))
  if ((i % 2)); then cmd="-add true 1 t f crashjob"; else cmd="-del crashjob"; fi
  timeout -s KILL 0.0$(printf %02d $ms) $V $cmd >/dev/null 2>&1 || true
  # Whole: the base lines, then at most the one line of crashjob.
  if ! head -n $n $Q | cmp -s - $base; then echo "round $i ($cmd after $ms ms): base lines changed"; fi
  extra=$(tail -n +$((n + 1)) $Q)
  if [[ -n $extra ]] && ! awk -F'\t' 'NF != 9 || $9 != "crashjob" { bad = 1 } END { exit bad || NR != 1 }' <<<"$extra"; then
    echo "round $i ($cmd after $ms ms): extra lines: $extra"
  fi
  # The next run starts at once: nothing of the killed run holds the lock.
  $V -del crashjob >/dev/null 2>&1 || echo "round $i: the next run failed ($?)"
  cmp -s $Q $base || echo "round $i: queue differs after del"
done
INNER
errors=$(as 0 bash /srv/vl/crash.sh $rounds)
[[ -z $errors ]] || fail "$(head -5 <<<"$errors")"

# A file size limit below the queue's size: the new copy cannot be written.
as 0 bash -c "for k in \$(seq 1 100); do $V -add true 1 \"to name \$k\" \"from name \$k\" big\$k; done" >/dev/null 2>&1
cp "$HOST_H/spool/queue" "$ROOT/before"
size=$(stat -c %s "$ROOT/before")
[[ $size -gt 4096 ]] || fail "queue too small for the test: $size"
# Killed by SIGXFSZ in the middle of the write.
as 0 prlimit --fsize=4096 $V -add "true" 1 t f limited >/dev/null 2>&1 && fail "add under the limit succeeded"
cmp -s "$HOST_H/spool/queue" "$ROOT/before" || fail "the queue changed under SIGXFSZ"
# SIGXFSZ ignored: the write fails with EFBIG and the command says so.
expect "add with EFBIG" 6 "Can't open the new spool file!" \
  as 0 bash -c "trap '' XFSZ; exec prlimit --fsize=4096 $V -add true 1 t f limited"
expect "purge with EFBIG" 1 "failed - can't open $H/spool/nqueue" \
  as 0 bash -c "trap '' XFSZ; exec prlimit --fsize=4096 $V -purge 7"
expect "stat with EFBIG" 1 "Can't open the spool queue file!" \
  as 0 bash -c "trap '' XFSZ; exec prlimit --fsize=4096 $V -stat big100 7"
cmp -s "$HOST_H/spool/queue" "$ROOT/before" || fail "the queue changed under EFBIG"
# Where no new copy fits, a line that keeps its length is changed in place;
# one the limit keeps out of reach (big100, above) is not.
expect "stat in place with EFBIG" 0 "BEFORE: status=1" \
  as 0 bash -c "trap '' XFSZ; exec prlimit --fsize=4096 $V -stat big1 8"
cmp -s <(sed '/\tbig1$/d' "$HOST_H/spool/queue") <(sed '/\tbig1$/d' "$ROOT/before") || fail "stat in place changed other lines"
[[ $(awk -F'\t' '$9 == "big1" { print $1 }' "$HOST_H/spool/queue") == 08 ]] || fail "stat in place: $(grep big1 "$HOST_H/spool/queue")"
as 0 $V -stat big1 1 >/dev/null 2>&1
[[ -e $HOST_H/spool/nqueue ]] && fail "a partial new copy was left"
[[ -e $HOST_H/spool/limited ]] && fail "the command file of a failed add was left"
expect "purge afterwards" 0 "" as 0 $V -purge 1
[[ $(queue) == "" ]] || fail "purge left lines: $(queue | head -3)"

finish
