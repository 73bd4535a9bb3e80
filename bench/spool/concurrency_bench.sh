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
source "$src/tests/support/spool/concurrent_runs.sh"

setup_home 'Retries 999\nRetryWait 0\n'
concurrent_runs 16 100 100
check_concurrent_runs 16 100 100
printf '2000 runs (1600 adds, 400 tries) in %.1f s: %.1f ms per run\n' \
  "$CONCURRENT_SECONDS" "$(awk -v s="$CONCURRENT_SECONDS" 'BEGIN { print s * 1000 / 2000 }')"
finish
