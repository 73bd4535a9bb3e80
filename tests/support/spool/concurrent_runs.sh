# The spooler's concurrency driver, shared by tests/spool/lock_test.sh and
# bench/spool/concurrency_bench.sh. Source it after tests/spool/e2e_lib.sh
# (it uses as, fail, ROOT and HOST_H from there).
#
#   concurrent_runs PROCS ADDS TRIES
#     Queues the jobs pre1..pre4 first. Then PROCS processes each add ADDS
#     jobs job<p>-<i> (every second process as nobody, the others as root),
#     while 4 processes each count TRIES tries on pre1..pre4 with -tries +.
#     Sets CONCURRENT_SECONDS to the wall time of the concurrent part.
#   check_concurrent_runs PROCS ADDS TRIES
#     Every added line is there exactly once, with the right owner; no try was
#     lost; every job line still has its nine fields.

concurrent_runs() {
  local procs=$1 adds=$2 tries=$3 k errors start end
  for k in 1 2 3 4; do as 0 "$V" -add "true" 1 t f "pre$k" >/dev/null 2>&1; done
  cat > "$ROOT/many.sh" <<INNER
V=$V
for p in \$(seq 1 $procs); do
  (
    run=""
    [[ \$((p % 2)) == 0 ]] && run="setpriv --reuid=65534 --regid=65534 --clear-groups --"
    for i in \$(seq 1 $adds); do
      \$run \$V -add "echo \$p \$i" 1 t f "job\$p-\$i" >/dev/null 2>&1 || echo "add \$p \$i: \$?"
    done
  ) &
done
for k in 1 2 3 4; do
  ( for i in \$(seq 1 $tries); do \$V -tries pre\$k + >/dev/null 2>&1 || echo "tries \$k \$i: \$?"; done ) &
done
wait
INNER
  start=$(date +%s.%N)
  errors=$(as 0 bash /srv/vl/many.sh)
  end=$(date +%s.%N)
  CONCURRENT_SECONDS=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
  [[ -z $errors ]] || fail "runs failed: $(head -5 <<<"$errors")"
}

check_concurrent_runs() {
  local procs=$1 adds=$2 tries=$3 p i k
  for p in $(seq 1 "$procs"); do for i in $(seq 1 "$adds"); do echo "job$p-$i"; done; done | sort > "$ROOT/want"
  awk -F'\t' '$9 ~ /^job/ { print $9 }' "$HOST_H/spool/queue" | sort > "$ROOT/got"
  cmp -s "$ROOT/want" "$ROOT/got" || fail "added lines missing or twice: $(diff "$ROOT/want" "$ROOT/got" | head -5)"
  for k in 1 2 3 4; do
    [[ $(awk -F'\t' -v j="pre$k" '$9 == j { print $3 + 0 }' "$HOST_H/spool/queue") == "$tries" ]] || fail "lost tries on pre$k"
  done
  [[ $(awk -F'\t' '$9 ~ /^job[0-9]*[02468]-/ && $5 != 65534' "$HOST_H/spool/queue") == "" ]] ||
    fail "a job with the wrong owner"
  awk -F'\t' 'NF != 9 { bad = 1 } END { exit bad }' "$HOST_H/spool/queue" || fail "a broken line"
}
