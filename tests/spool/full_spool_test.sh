#!/usr/bin/env bash
# The spool on a full file system, without its directory, and a job queued
# without tries: what the users see, by the real setuid vlspool.
source "$(dirname "$0")/e2e_lib.sh"

# A full spool file system. Inside one sandbox run the spool
# directory becomes a small tmpfs filled to the last block; each command is
# run as its user, its output and status kept under /srv/vl/full.
setup_home
queue_job as_victim -- full1 "true"
queue_job as_victim -- full2 "true"
queue_job as_victim -- full3 "true"
as 0 $V -add "true" 1 t f fullr >/dev/null 2>&1
as 0 sh -c "$V -add true 1 t f fulls; $V -stat fulls 7" >/dev/null 2>&1
cat > "$ROOT/full.sh" <<INNER
set -u
mkdir -p /srv/vl/full /srv/vl/spool.copy
cp -a $H/spool/. /srv/vl/spool.copy/
mount -t tmpfs -o size=64k,mode=755 vlfull $H/spool
cp -a /srv/vl/spool.copy/. $H/spool/
fill() { head -c 1M /dev/zero >> $H/spool/.filler 2>/dev/null; }   # to the last block
run() { # NAME UID CMD...
  local name=\$1 uid=\$2; shift 2
  if [[ \$uid == 0 ]]; then "\$@"; else setpriv --reuid=\$uid --regid=\$uid --init-groups -- "\$@"; fi \
    > /srv/vl/full/\$name.out 2>&1
  echo \$? > /srv/vl/full/\$name.rc
  cp $H/spool/queue /srv/vl/full/\$name.queue
}
fill; run stat-same $VICTIM_UID $V -stat full1 6
fill; run tries-same $VICTIM_UID $V -tries full1 2
fill; run stat-longer $VICTIM_UID $V -stat full1 100
fill; run add $VICTIM_UID $V -add true 1 t f full4
fill; run purge-root 0 $V -purge 7
fill; run del-owner $VICTIM_UID $V -del full2
fill; run del-root 0 $V -del fullr
run check-after 0 $V -check full3   # the room the deletes freed is there again
ls $H/spool > /srv/vl/full/files
INNER
as 0 bash /srv/vl/full.sh
job_in() { awk -F'\t' -v j="$2" '$9 == j { print $1 "/" $3 }' "$ROOT/full/$1.queue"; }
# name | exit | text | the job's status/tries after it ("-": its line is gone)
full_rows=(
  "stat-same|0|BEFORE: status=1|full1|06/00"
  "tries-same|0||full1|06/02"
  "stat-longer|1|No space left on device|full1|06/02"
  "add|1|No space left on device|full4|"
  "purge-root|0||fulls|-"
  "del-owner|0|FOUND IT|full2|-"
  "del-root|0|FOUND IT|fullr|-"
  "check-after|0|BEFORE: status=1|full3|13/01"
)
for row in "${full_rows[@]}"; do
  IFS='|' read -r name want text job state <<<"$row"
  got=$(cat "$ROOT/full/$name.rc" 2>/dev/null)
  out=$(cat "$ROOT/full/$name.out" 2>/dev/null)
  [[ $got == "$want" ]] || fail "full spool: $name: exit $got, want $want: $out"
  [[ -z $text || $out == *"$text"* ]] || fail "full spool: $name: output lacks '$text': $out"
  [[ $want == 0 || $out != *BEFORE* && $out != *"FOUND IT"* ]] || fail "full spool: $name: tells a change it did not make: $out"
  line=$(job_in "$name" "$job")
  [[ $line == "${state/-/}" ]] || fail "full spool: $name: $job is '$line', want '$state'"
done
grep -qxE 'full2|fullr|fulls' "$ROOT/full/files" && fail "full spool: a removed job's command file is left"

# Without <home>/spool, -add answers as when it cannot create the
# job's command file.
mv "$HOST_H/spool" "$HOST_H/spool.away"
expect "no spool directory: add" 1 "Failed! Can't create $H/spool/newjob" as 65534 $V -add "true" 1 t f newjob
mv "$HOST_H/spool.away" "$HOST_H/spool"

# A configuration without Retries: the job is queued and never started, and
# the user is told so where they look.
setup_home 'RetryWait 0\n'
expect "add without Retries" 0 "job# noretry is queued but will never be started" \
  as_victim sh -c "echo data > $H/send/data/noretry; $V -add true 1 t f noretry"
expect "check without Retries" 55 "Job# noretry was queued with no tries" as 0 $V -check noretry

finish
