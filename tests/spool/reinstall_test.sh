#!/usr/bin/env bash
# Installing again over a home in use (an upgrade) keeps what the
# administrator made of it: the edited config, modems and device.fax, the
# modes and groups they tightened, and the queued job; it narrows what an
# older layout left open (send/status, send/log, tmp and _vlpipe to root's
# alone) and never widens anything.
source "$(dirname "$0")/../support/sender/home.sh"
VL_BUILD_DIR=${VL_BUILD_DIR:-$(cd "$VL_PROGRAM_DIR/.." && pwd)}

R=$(mktemp -d /tmp/vlreinstall.XXXXXX)
trap 'rm -rf "$R"' EXIT
HH=$R/home
install_home() { DESTDIR=$R cmake --install "$VL_BUILD_DIR" --prefix /home >"$R/install.out" 2>&1 || cat "$R/install.out"; }
modes() {
  (cd "$HH" && stat -c '%U:%g %a %n' . bin/sendurant bin/vlspool bin/txt2ps config modems device.fax \
     send/data send/status send/log spool tmp _vlpipe)
}
queue_of() { awk -F'\t' -v j="$1" '$9 == j' "$HH/spool/queue" 2>/dev/null; }

install_home
check "first install: the examples" "$(cat "$VL_SOURCE_DIR/home/device.fax")" "$(cat "$HH/device.fax")"

# The administrator's edits, tightenings and a queued job.
printf 'Retries 5\n' >"$HH/config"
printf '# our modem\nACME:FAX:1\n\t:ModemInit1=ATZ:\n' >"$HH/modems"
printf '/dev/ttyS3:ACME,FAX,1:9600:9600:1:2:IBMCOM:+1 555 0199\n' >"$HH/device.fax"
printf '%%!PS\n%% our cover\n' >"$HH/covers/Cover.ps"
chmod 600 "$HH/modems"
chgrp 4250 "$HH/send/data" "$HH/bin/sendurant" && chmod 1770 "$HH/send/data" && chmod 4750 "$HH/bin/sendurant"
chmod 700 "$HH/spool"
chmod 1777 "$HH/send/status" "$HH/send/log" "$HH/tmp" && chmod 666 "$HH/_vlpipe"  # an older layout
"$SANDBOX" --root "$R" --as 0:0 -- /srv/vl/home/bin/vlspool -add "sendurant -x kept1 -f device.fax -t 1" 1 Bob Alice kept1
check "a job queued before the upgrade" "1" "$(queue_of kept1 | wc -l)"
queued=$(queue_of kept1)
before=$(cat "$HH/config" "$HH/modems" "$HH/device.fax" "$HH/covers/Cover.ps")

install_home
check "again: config, modems, device.fax and the cover kept" "$before" \
  "$(cat "$HH/config" "$HH/modems" "$HH/device.fax" "$HH/covers/Cover.ps")"
check "again: tightened modes and groups kept, the older layout narrowed" \
  "$(printf '%s\n' 'root:0 755 .' 'root:4250 4750 bin/sendurant' 'root:0 4755 bin/vlspool' \
      'root:0 755 bin/txt2ps' 'root:0 644 config' 'root:0 600 modems' 'root:0 644 device.fax' \
      'root:4250 1770 send/data' 'root:0 755 send/status' 'root:0 755 send/log' 'root:0 700 spool' \
      'root:0 755 tmp' 'root:0 660 _vlpipe')" \
  "$(modes)"
check "again: the queued job kept" "$queued" "$(queue_of kept1)"
check "again: its command file kept" "1" "$(ls "$HH/spool" | grep -cx kept1)"
check_match "again: the installer says what it kept" "Keeping: .*/home/config" "$(cat "$R/install.out")"

finish
