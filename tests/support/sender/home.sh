# Shell helpers for end-to-end tests of sendurant; source this file.
#   new_sandbox          makes $R (a sandbox root) with a scratch product home
#                        at $R/home (= /srv/vl/home inside) and the program
#                        copied to $R/sendurant
#   sb ARGS...           runs ARGS in the sandbox as root
#   sb_nobody ARGS...    the same as uid/gid 65534
#   check NAME EXPECTED ACTUAL   records a failure when they differ
set -uo pipefail
: "${VL_PROGRAM_DIR:?}" "${VL_SOURCE_DIR:?}"
SANDBOX=$VL_SOURCE_DIR/tests/support/sandbox
FAILURES=0
ROOTS=()

new_sandbox() {
  R=$(mktemp -d /tmp/vlsendXXXXXX)
  ROOTS+=("$R")
  mkdir -p "$R"/home/send/{status,log,data} "$R"/home/tmp "$R"/home/bin
  cp "$VL_PROGRAM_DIR/sendurant" "$R/sendurant"
  chmod 755 "$R/sendurant"
}
cleanup_sandboxes() { for r in "${ROOTS[@]}"; do rm -rf "$r"; done; }
trap cleanup_sandboxes EXIT

sb() { "$SANDBOX" --root "$R" -- "$@"; }
sb_nobody() { "$SANDBOX" --root "$R" --as-nobody -- "$@"; }

check() {
  if [[ "$2" != "$3" ]]; then
    printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
    FAILURES=$((FAILURES + 1))
  else
    printf 'ok   %s\n' "$1"
  fi
}
check_match() {  # NAME REGEX ACTUAL
  if [[ "$3" =~ $2 ]]; then printf 'ok   %s\n' "$1"
  else printf 'FAIL %s\n  pattern: %q\n  actual:  %q\n' "$1" "$2" "$3"; FAILURES=$((FAILURES + 1)); fi
}
finish() { [[ $FAILURES == 0 ]] && echo "all passed" || { echo "$FAILURES failed"; exit 1; }; }

# Recording doubles in $R/home/bin: vlspool and post.sh write their
# arguments, ids and environment to $R/tmp/record.<name>.
install_recorders() {
  local name
  for name in vlspool post.sh; do
    cat > "$R/home/bin/$name" <<REC
#!/bin/sh
{ echo "args=\$*"; echo "ids=\$(id -u):\$(id -g)"; env | sort | sed 's/^/env:/'; } > /tmp/record.$name.tmp
mv /tmp/record.$name.tmp /tmp/record.$name
REC
    chmod 755 "$R/home/bin/$name"
  done
}
# wait_for FILE: the background children of the exit path are not waited for.
wait_for() { local i; for i in $(seq 300); do [[ -e $1 ]] && return 0; sleep 0.1; done; return 1; }


source "$VL_SOURCE_DIR/tests/support/sender/fixtures.sh"
