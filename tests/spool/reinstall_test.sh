#!/usr/bin/env bash
# Installing again over a home in use (an upgrade, which replaces the
# programs with another build) keeps what the administrator made of it: the
# edited config, modems and device.fax, the modes and groups they tightened
# on directories and programs, directories they moved behind a symbolic
# link, and the queued job; it narrows what an older layout left open
# (send/status, send/log, tmp and _vlpipe to root's alone), sets aside what
# users planted there, and never widens anything.
source "$(dirname "$0")/../support/sender/home.sh"
VL_BUILD_DIR=${VL_BUILD_DIR:-$(cd "$VL_PROGRAM_DIR/.." && pwd)}

R=$(mktemp -d /tmp/vlreinstall.XXXXXX)
trap 'rm -rf "$R"' EXIT
HH=$R/home
install_home() { DESTDIR=$R cmake --install "$VL_BUILD_DIR" --prefix /home >"$R/install.out" 2>&1 || cat "$R/install.out"; }
modes() {  # a moved directory as its link's target has it
  (cd "$HH" && stat -L -c '%U:%g %a %n' . bin/sendurant bin/vlspool bin/txt2ps config modems device.fax \
     send/data send/status send/log spool tmp _vlpipe)
}
# move_away DIR: the administrator moves <home>/DIR to another disk and
# leaves a symbolic link in its place.
move_away() { mkdir -p "$R/bigdisk" && mv "$HH/$1" "$R/bigdisk/${1//\//_}" && ln -s "$R/bigdisk/${1//\//_}" "$HH/$1"; }
queue_of() { awk -F'\t' -v j="$1" '$9 == j' "$HH/spool/queue" 2>/dev/null; }

install_home
check "first install: the examples" "$(cat "$VL_SOURCE_DIR/home/device.fax")" "$(cat "$HH/device.fax")"

# The administrator's edits, tightenings and a queued job.
printf 'Retries 5\n' >"$HH/config"
printf '# our modem\nACME:FAX:1\n\t:ModemInit1=ATZ:\n' >"$HH/modems"
printf '/dev/ttyS3:ACME,FAX,1:9600:9600:1:2:IBMCOM:+1 555 0199\n' >"$HH/device.fax"
printf '%%!PS\n%% our cover\n' >"$HH/covers/Cover.ps"
chmod 600 "$HH/modems"
move_away send/data && move_away send/status
chgrp 4250 "$HH/send/data" "$HH/bin/sendurant" && chmod 1770 "$HH/send/data" && chmod 4750 "$HH/bin/sendurant"
chgrp 4251 "$HH/bin/vlspool" && chmod 4750 "$HH/bin/vlspool"
chmod 700 "$HH/spool"
chmod 1777 "$HH/send/status" "$HH/send/log" "$HH/tmp" && chmod 666 "$HH/_vlpipe"  # an older layout
# What users made while that layout let them: squatters on other jobs' names
# beside a user's own hand-run job and root's own files.
plant() { printf 'planted\n' >"$HH/$1" && chown "$2:$2" "$HH/$1"; }
plant send/status/kept1 65534  # root's queued job
plant send/status/nojob 4260   # no job of that name at all
plant tmp/lock 65534           # the modem status file
plant send/data/mine 65534 && plant send/log/mine 65534 && plant send/status/mine 65534
plant send/status/roots 0 && plant tmp/locks 0
# The installed programs are of an older build: the upgrade must replace them.
for p in sendurant vlspool txt2ps; do printf 'older build' >>"$HH/bin/$p"; done
"$SANDBOX" --root "$R" --as 0:0 -- /srv/vl/home/bin/vlspool -add "sendurant -x kept1 -f device.fax -t 1" 1 Bob Alice kept1
check "a job queued before the upgrade" "1" "$(queue_of kept1 | wc -l)"
queued=$(queue_of kept1)
before=$(cat "$HH/config" "$HH/modems" "$HH/device.fax" "$HH/covers/Cover.ps")

install_home
check "again: config, modems, device.fax and the cover kept" "$before" \
  "$(cat "$HH/config" "$HH/modems" "$HH/device.fax" "$HH/covers/Cover.ps")"
check "again: tightened modes and groups kept, the older layout narrowed" \
  "$(printf '%s\n' 'root:0 755 .' 'root:4250 4750 bin/sendurant' 'root:4251 4750 bin/vlspool' \
      'root:0 755 bin/txt2ps' 'root:0 644 config' 'root:0 600 modems' 'root:0 644 device.fax' \
      'root:4250 1770 send/data' 'root:0 755 send/status' 'root:0 755 send/log' 'root:0 700 spool' \
      'root:0 755 tmp' 'root:0 600 _vlpipe')" \
  "$(modes)"
for p in sendurant vlspool txt2ps; do
  check "again: $p replaced by the new build" "same" "$(cmp -s "$VL_PROGRAM_DIR/$p" "$HH/bin/$p" && echo same)"
done
check "again: the moved directories are still links" "yes yes" \
  "$([[ -L $HH/send/data ]] && echo yes) $([[ -L $HH/send/status ]] && echo yes)"
check_match "again: the installer says which links it followed" "Following the link: .*/home/send/data -> .*/bigdisk/send_data" \
  "$(cat "$R/install.out")"
check "again: only the users' own and root's files left where they were" "mine mine roots locks" \
  "$(ls "$HH/send/log") $(ls "$HH/send/status" | tr '\n' ' ')$(ls "$HH/tmp")"
check "again: the planted files set aside as they were" \
  "$(printf '%s\n' '4260 644 send/status/nojob' '65534 644 send/status/kept1' '65534 644 tmp/lock')" \
  "$(cd "$HH"/setaside/* && find . -type f -printf '%U %m %P\n' | sort)"
check "again: the set-aside folder is root's alone" "root 700" "$(stat -c '%U %a' "$HH/setaside")"
check_match "again: the installer lists what it set aside" \
  "Set aside \(uid 65534, not a job of theirs\): .*/home/send/status/kept1 -> .*/home/setaside/[0-9-]*/send/status/kept1" \
  "$(cat "$R/install.out")"
check "again: the queued job kept" "$queued" "$(queue_of kept1)"
check "again: its command file kept" "1" "$(ls "$HH/spool" | grep -cx kept1)"
check_match "again: the installer says what it kept" "Keeping: .*/home/config" "$(cat "$R/install.out")"

# The pipe to the receiving daemon as an older install or sender left it:
# only the administrator's choice of a group that reads and writes it stays.
pipe_row() {  # MODE GROUP WANT WHY
  local P=$R/pipe-$1-$2
  mkdir -p "$P/home" && mkfifo -m "$1" "$P/home/_vlpipe" && chgrp "$2" "$P/home/_vlpipe"
  DESTDIR=$P cmake --install "$VL_BUILD_DIR" --prefix /home >"$P/install.out" 2>&1 || cat "$P/install.out"
  check "_vlpipe $1 group $2: $4" "$3" "$(stat -c '%U:%g %a' "$P/home/_vlpipe")"
}
pipe_row 644 4250 "root:0 600" "an older sender's, with its caller's group"
pipe_row 640 4250 "root:0 600" "an older install narrowed it but kept that group"
pipe_row 666 0 "root:0 600" "open to all"
pipe_row 660 4252 "root:4252 660" "the daemon's group, as the administrator chose"
pipe_row 600 0 "root:0 600" "already as it should be"

finish
