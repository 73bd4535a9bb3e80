#!/usr/bin/env bash
# 16 processes x 100 adds of the real setuid vlspool, half of them as nobody,
# with 4 processes counting tries at the same time: prints the wall time and
# checks that every line is there exactly once and no try was lost.
#
#   bench/spool/concurrency_bench.sh BUILD_DIR     (as root)
set -euo pipefail
build=$(cd "${1:?usage: concurrency_bench.sh BUILD_DIR}" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
export VL_PROGRAM_DIR=$build/bin VL_SOURCE_DIR=$src VL_FAKE_SENDER=$build/tests/support/spool/spool_fake_sender
source "$src/tests/spool/e2e_lib.sh"

setup_home 'Retries 999\nRetryWait 0\n'
for k in 1 2 3 4; do as 0 $V -add "true" 1 t f pre$k >/dev/null 2>&1; done
cat > "$ROOT/many.sh" <<'INNER'
V=/srv/vl/home/bin/vlspool
for p in $(seq 1 16); do
  (
    run=""
    [[ $((p % 2)) == 0 ]] && run="setpriv --reuid=65534 --regid=65534 --clear-groups --"
    for i in $(seq 1 100); do $run $V -add "echo $p $i" 1 t f "job$p-$i" >/dev/null 2>&1 || echo "add $p $i: $?"; done
  ) &
done
for k in 1 2 3 4; do
  ( for i in $(seq 1 100); do $V -tries pre$k + >/dev/null 2>&1 || echo "tries $k $i: $?"; done ) &
done
wait
INNER
start=$(date +%s.%N)
errors=$(as 0 bash /srv/vl/many.sh)
end=$(date +%s.%N)
[[ -z $errors ]] || fail "runs failed: $(head -5 <<<"$errors")"
got=$(awk -F'\t' '$9 ~ /^job/ { print $9 }' "$HOST_H/spool/queue" | sort | uniq -c | awk '$1 == 1' | wc -l)
[[ $got == 1600 ]] || fail "$got of 1600 lines present exactly once"
for k in 1 2 3 4; do
  [[ $(awk -F'\t' -v j=pre$k '$9 == j { print $3 }' "$HOST_H/spool/queue") == 100 ]] || fail "lost tries on pre$k"
done
printf '2000 runs (1600 adds, 400 tries) in %.1f s: %.1f ms per run\n' \
  "$(echo "$end - $start" | bc)" "$(echo "($end - $start) * 1000 / 2000" | bc -l)"
finish
