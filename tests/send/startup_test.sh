#!/usr/bin/env bash
# End-to-end tests of the start-up of the real sendurant, run in the sandbox
# with its own /etc/Vostrel, /var/lock and /tmp.
source "$VL_SOURCE_DIR/tests/support/sender/home.sh"
T='[0-2][0-9]:[0-5][0-9]:[0-5][0-9]'

# Usage text, byte for byte, on the error stream only; nothing is created.
# -h ends the option scan at once: what stands behind it draws no complaint.
for args in "-x doc1 -D 5 -h" "-x doc1 -h -Z -t"; do
  new_sandbox
  # shellcheck disable=SC2086
  sb /srv/vl/sendurant $args >"$R/out" 2>"$R/err"; rc=$?
  check "usage [$args]: exit status" 1 $rc
  check "usage [$args]: text" "$(od -c "$VL_SOURCE_DIR/tests/send/golden/usage.txt")" "$(od -c "$R/err")"
  check "usage [$args]: no stdout" "" "$(cat "$R/out")"
  check "usage [$args]: no files" "" "$(find "$R/home" -type f -o -type p)"
done

# No product home: 126 and a line that says so; the debug line only above
# debug level 12.
NOHOME=$'\nSendurant: Can\'t find the product home: /etc/Vostrel is missing or names no absolute directory'
for level in 0 13; do
  new_sandbox
  "$SANDBOX" --root "$R" --no-vostrel -- /srv/vl/sendurant -x doc1 -D $level 2>"$R/err"; rc=$?
  check "no home -D$level: exit status" 126 $rc
  if [[ $level == 0 ]]; then check "no home -D0: message" "$NOHOME" "$(cat "$R/err")"
  else check "no home -D13: message" $'\nMain: Could not find or open /etc/Vostrel'"$NOHOME" "$(cat "$R/err")"; fi
done
new_sandbox
"$SANDBOX" --root "$R" --vostrel "srv/vl/home" -- /srv/vl/sendurant -x doc1 2>"$R/err"; rc=$?
check "relative home: exit status" 126 $rc
check "relative home: message" "$NOHOME" "$(cat "$R/err")"

# The debug log cannot be created: 127.
new_sandbox
rmdir "$R/home/send/log"
sb /srv/vl/sendurant -x doc1 -D 5 -d ttyS0 -t 1; rc=$?
check "no log directory: exit status" 127 $rc
check "no log directory: no status file" "" "$(ls "$R/home/send/status")"

# No job: no status file, 128.
new_sandbox
sb /srv/vl/sendurant -d ttyS0 -t 1 2>"$R/err"; rc=$?
check "no -x: exit status" 128 $rc
check "no -x: message" $'\nSendurant: no job named with -x' "$(cat "$R/err")"

# Devices file missing: 177 before the status file and the pipe.
new_sandbox
sb /srv/vl/sendurant -x doc1 -f device.fax -t 1 -D 9 2>"$R/err"; rc=$?
check "devices file missing: exit status" 177 $rc
check "devices file missing: message" \
  $'\nSendurant: Can\'t open devices file /srv/vl/home/device.fax: No such file or directory' "$(cat "$R/err")"
check "devices file missing: no status file" "" "$(ls "$R/home/send/status")"
check "devices file missing: no pipe" "" "$(ls "$R/home" | grep _vlpipe)"

# Names and numbers that are refused before anything is opened.
for args in "-x ../doc1" "-x .." "-x doc1 -f ../etc/passwd" "-x doc1 -p ../../bin/sh" \
            $'-x doc1 -t 123\rATZ' "-x doc1 -t 555123456789"; do
  new_sandbox
  # shellcheck disable=SC2086
  IFS=' ' read -r -a argv <<<"$args"
  sb /srv/vl/sendurant "${argv[@]}" -d ttyS0 2>"$R/err"; rc=$?
  check "refused [$args]: exit status" 1 $rc
  check_match "refused [$args]: message" $'^\nSendurant: -[xfpt]: ' "$(cat "$R/err")"
  check "refused [$args]: nothing created" "" "$(find "$R/home" -type f -o -type p)"
done

# A symbolic link at the status file (only root can put one in the status
# directory) is neither followed nor removed: the run ends with 128.
new_sandbox
echo keep > "$R/victim"
ln -s /srv/vl/victim "$R/home/send/status/doc1"
sb /srv/vl/sendurant -x doc1 -d ttyS0 -t 1 2>/dev/null; rc=$?
check "symlinked status file: exit status" 128 $rc
check "symlinked status file: target untouched" "keep" "$(cat "$R/victim")"
check "symlinked status file: left as it was" "symbolic link" "$(stat -c %F "$R/home/send/status/doc1")"

# The start-up up to the grab of the modem, which ends with 161 when a live
# process holds the line and there is no shared status log (one try, the
# shortest answer wait); then the exit path: no FREE (no GRAB was sent), the report
# to the spooler, the clean-up, the post-process script. The caller's PATH
# and shell variables do not reach the programs the sender starts.
new_sandbox
install_recorders
mkfifo -m 600 "$R/home/_vlpipe"
mkdir -p "$R/lock" && printf '%11d' 1 >"$R/lock/LCK..ttyS0"
mkdir "$R/evil" && cp "$R/home/bin/vlspool" "$R/evil/vlspool"
sb env PATH="/srv/vl/evil:$PATH" BASH_ENV=/srv/vl/evil/rc IFS=: LANG=C.UTF-8 bash -c '
  cat /srv/vl/home/_vlpipe > /srv/vl/fifo.out & reader=$!
  exec 3>/srv/vl/home/_vlpipe   # keeps a writer so the reader sees the end only after the run
  /srv/vl/sendurant -x doc1 -d ttyS0 -t 5551234 -r 1 -W 10 -D 5 -p post.sh; rc=$?
  exec 3>&-; wait $reader; exit $rc'; rc=$?
check "grab: exit status" 161 $rc
check "grab: the other process keeps its lock" "          1" "$(cat "$R/lock/LCK..ttyS0")"
check_match "grab: status file" "^STATUS: INITIALIZE @ $T
PROCID: [0-9]+$" "$(cat "$R/home/send/status/doc1")"
check "grab: no FREE, since no GRAB was sent" "" "$(cat "$R/fifo.out")"
check "grab: job log kept at level 5" "644" "$(stat -c %a "$R/home/send/log/doc1")"
check_match "grab: log" $'^\nMain: \\*\\*\\*\\*\\* STATUS and LOG created' "$(cat "$R/home/send/log/doc1")"
check "grab: lastlog.err is the log" "$(cat "$R/home/send/log/doc1")" "$(cat "$R/home/send/log/lastlog.err")"
check "grab: lastlog.err mode" "644" "$(stat -c %a "$R/home/send/log/lastlog.err")"
wait_for "$R/tmp/record.vlspool"
check "grab: spooler report" "args=-stat doc1 1" "$(head -1 "$R/tmp/record.vlspool")"
check "grab: report environment" "env:LANG=C.UTF-8
env:PATH=/srv/vl/home/bin:/usr/bin:/bin" "$(grep '^env:' "$R/tmp/record.vlspool" | grep -v '^env:PWD=\|^env:SHLVL=\|^env:_=')"
wait_for "$R/tmp/record.post.sh"
check "grab: post-process script" "args=/srv/vl/home/send/data/doc1 1
ids=0:0" "$(head -2 "$R/tmp/record.post.sh")"

# Devices file missing: reported under the job name, nothing else touched.
new_sandbox
install_recorders
sb /srv/vl/sendurant -x doc1 -f device.fax -t 1; rc=$?
check "devices file missing, report: exit status" 177 $rc
wait_for "$R/tmp/record.vlspool"
check "devices file missing: spooler report" "args=-stat doc1 1" "$(head -1 "$R/tmp/record.vlspool" 2>/dev/null)"
check "devices file missing: no post-process without a data path" "" "$(ls "$R/tmp" | grep record.post)"

# Setuid check: a copy without the setuid bit run by nobody.
new_sandbox
touch "$R/home/send/status/doc1" && chown 65534:65534 "$R/home/send/status/doc1"
sb_nobody /srv/vl/sendurant -x doc1 -d ttyS0 -t 1 2>"$R/err"; rc=$?
check "not setuid: exit status" 1 $rc
check "not setuid: message" $'\nSendurant: Must be setuid program - check permissions!' "$(cat "$R/err")"
check_match "not setuid: entry" "^STATUS: FAILED - INCORRECT PERMISSIONS on Sendurant! @ $T$" \
  "$(cat "$R/home/send/status/doc1")"

# A real setuid-root copy run by nobody passes the check and runs as root
# (here up to the missing devices file).
new_sandbox
"$SANDBOX" --install-setuid "$VL_PROGRAM_DIR/sendurant" "$R/suid/sendurant"
sb_nobody /srv/vl/suid/sendurant -x doc1 -f device.fax -t 1 2>"$R/err"; rc=$?
check "setuid copy: exit status" 177 $rc
check "setuid copy: no complaint but the missing devices file" \
  $'\nSendurant: Can\'t open devices file /srv/vl/home/device.fax: No such file or directory' "$(cat "$R/err")"
# ... and, refused the port, leaves no status file or log of the job (the
# owner of the files a run keeps: hostile_files_test.sh).
install_recorders
mkdir -p "$R/lock" && printf '%11d' 1 >"$R/lock/LCK..ttyS0"
sb_nobody /srv/vl/suid/sendurant -x doc1 -d ttyS0 -t 1 -r 1 -W 10 -l 0 -D 5 -p post.sh 2>/dev/null; rc=$?
# The caller may not open /dev/ttyS0: the run ends before the line is taken.
check "setuid copy: port exit status" 133 $rc
check "setuid copy: the other process keeps its lock" "          1" "$(cat "$R/lock/LCK..ttyS0")"
check "setuid copy: no status file or log of the refused run" "absent absent" \
  "$(for f in status log; do [[ -e $R/home/send/$f/doc1 ]] && echo -n present || echo -n absent; [[ $f == status ]] && echo -n ' '; done)"
wait_for "$R/tmp/record.post.sh"
check "setuid copy: post-process runs as the caller" "ids=65534:65534" "$(sed -n 2p "$R/tmp/record.post.sh")"
wait_for "$R/tmp/record.vlspool"
check "setuid copy: spooler report with the caller's ids" "args=-stat doc1 1
ids=65534:65534" "$(head -2 "$R/tmp/record.vlspool")"

# Kill form, run by nobody with the setuid copy.
sleep 60 & canary=$!
out=$(sb_nobody bash -c '
  sleep 60 & own=$!
  /srv/vl/suid/sendurant -K $own; a=$?
  wait $own; b=$?
  /srv/vl/suid/sendurant -K '"$canary"'; c=$?
  r=""; for x in 0 -1 abc 99999999999; do /srv/vl/suid/sendurant -K $x; r="$r $?"; done
  echo "$a $b $c$r"')
check "kill form: own process, root canary, bad ids" "0 143 255 1 1 1 1" "$out"
check "kill form: canary alive" "0" "$(kill -0 $canary 2>/dev/null; echo $?)"
kill $canary; wait $canary 2>/dev/null

finish
