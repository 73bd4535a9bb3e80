# Shared by the spooler's end-to-end tests: a scratch product home with the
# real setuid vlspool and the stand-in sender, run in the test sandbox.
set -euo pipefail

: "${VL_PROGRAM_DIR:?}" "${VL_SOURCE_DIR:?}" "${VL_FAKE_SENDER:?}"
SANDBOX=$VL_SOURCE_DIR/tests/support/sandbox
ROOT=$(mktemp -d /tmp/vlspool-e2e.XXXXXX)
trap 'rm -rf "$ROOT"' EXIT
H=/srv/vl/home          # the product home as the programs see it
HOST_H=$ROOT/home       # the same directory from outside the sandbox
V=$H/bin/vlspool

fails=0
fail() { echo "FAIL: $*" >&2; fails=$((fails + 1)); }
finish() { [[ $fails -eq 0 ]] && echo "all passed" || { echo "$fails failure(s)" >&2; exit 1; }; }

VL_BUILD_DIR=${VL_BUILD_DIR:-$(cd "$VL_PROGRAM_DIR/.." && pwd)}

# setup_home [config text]: the home as the install rule lays it out (the
# real setuid vlspool; only send/data open to all), with the stand-in sender.
setup_home() {
  rm -rf "$HOST_H"
  DESTDIR=$ROOT cmake --install "$VL_BUILD_DIR" --prefix /home >"$ROOT/install.out" 2>&1 ||
    { cat "$ROOT/install.out" >&2; exit 1; }
  printf '%b' "${1:-Retries 3\nRetryWait 0\n}" > "$HOST_H/config"
  install -m 755 "$VL_FAKE_SENDER" "$HOST_H/bin/sendurant"
  "$SANDBOX" --install-setuid "$VL_FAKE_SENDER" "$HOST_H/bin/sendurant-mkstatus"
}

# plant UID PATH TEXT: a file of that user where only root may write now
# (send/status, send/log, tmp), as an older layout let users make it.
plant() { as 0 sh -c "printf '%b' \"\$1\" > $2 && chown $1 $2" plant "$3"; }

# A user with a login entry and a supplementary group (4261), known in every
# sandbox of these tests.
VICTIM=vlvictim VICTIM_UID=4260 VICTIM_GROUP=4261
USERS=(--add-user "$VICTIM:$VICTIM_UID:$VICTIM_UID:$VICTIM_GROUP")

# as UID CMD...: runs CMD in the sandbox with that user and group id (root: 0).
as() {
  local uid=$1; shift
  if [[ $uid == 0 ]]; then
    "$SANDBOX" --root "$ROOT" "${USERS[@]}" -- "$@"
  else
    "$SANDBOX" --root "$ROOT" "${USERS[@]}" --as "$uid:$uid" -- "$@"
  fi
}
# as_victim CMD...: runs CMD as that user, with all of its groups.
as_victim() { "$SANDBOX" --root "$ROOT" "${USERS[@]}" --as-user "$VICTIM" -- "$@"; }

# wait_for_file PATH: polls until the file exists and is not empty.
wait_for_file() {
  local i
  for i in $(seq 1 300); do [[ -s $1 ]] && return 0; sleep 0.1; done
  fail "$1 never appeared"
}

# Fingerprint of every file the spooler may touch (content, mode, owner).
snapshot() {
  (cd "$HOST_H" && find spool send -printf '%p %m %u %s\n' | sort && find spool send -type f -exec md5sum {} + | sort)
}

# expect NAME WANT_STATUS WANT_TEXT CMD...: the status and, when not empty, a
# text that must appear in the combined output.
expect() {
  local name=$1 want=$2 text=$3; shift 3
  local got=0 out
  out=$("$@" 2>&1) || got=$?
  [[ $got == "$want" ]] || fail "$name: exit $got, want $want; output: $out"
  [[ -z $text || $out == *"$text"* ]] || fail "$name: output lacks '$text': $out"
}

queue() { cat "$HOST_H/spool/queue" 2>/dev/null || true; }

# wait_for_status JOB STATUS: polls the queue until the job's line shows STATUS.
wait_for_status() {
  local i
  for i in $(seq 1 600); do
    awk -F'\t' -v j="$1" -v s="$2" '$9 == j && $1 == s { found = 1 } END { exit !found }' "$HOST_H/spool/queue" && return 0
    sleep 0.1
  done
  fail "job $1 never reached status $2: $(queue)"
  return 1
}

# queue_job RUNNER... -- NAME CMD: the runner (as_victim, or as UID) makes the
# job's data file and queues CMD as job NAME.
queue_job() {
  local runner=()
  while [[ $1 != -- ]]; do runner+=("$1"); shift; done
  "${runner[@]}" sh -c "echo data > $H/send/data/$2"
  expect "add $2" 0 "" "${runner[@]}" $V -add "$3" 1 t f "$2"
}
