#!/usr/bin/env bash
# Run by the install rule (scripts/install_home.cmake) as root, for each of
# send/status, send/log and tmp/ that an older layout left open to every
# user: moves aside what users planted there, where it would keep blocking
# the jobs whose names it took.
#
#   set_aside_foreign.sh HOME ASIDE DIR...
#
# Kept: root's own files, and in send/status and send/log a file whose owner
# owns the job of that name (the uid of its first queue line; for a job not
# queued, the owner of its data file in send/data). Everything else is moved,
# as it is (owner, mode, links not followed), to HOME/ASIDE/DIR/ (root's
# alone, 0700) and listed for the administrator.
set -euo pipefail
home=$1 aside=$2
shift 2

declare -A queued_by=()
if [[ -f $home/spool/queue ]]; then
  while IFS=$'\t' read -r uid job; do
    [[ -v queued_by[$job] ]] || queued_by[$job]=$uid
  done < <(awk -F'\t' 'NF >= 9 && $1 !~ /^#/ && $5 ~ /^[0-9]+$/ { print $5 "\t" $9 }' "$home/spool/queue")
fi

# owner_of_job NAME: the uid whose job NAME is, or nothing.
owner_of_job() {
  if [[ -v queued_by[$1] ]]; then
    echo "${queued_by[$1]}"
  elif [[ -f $home/send/data/$1 && ! -L $home/send/data/$1 ]]; then
    stat -c %u -- "$home/send/data/$1"
  fi
}

moved=0
for dir in "$@"; do
  while IFS= read -r -d '' entry; do
    name=${entry#*/}
    uid=${entry%%/*}
    [[ $uid == 0 ]] && continue
    if [[ $dir != tmp ]] && [[ $(owner_of_job "$name") == "$uid" ]]; then
      continue
    fi
    mkdir -p "$home/$aside/$dir"
    chmod 700 "$home/${aside%%/*}" "$home/$aside"
    mv -T -- "$home/$dir/$name" "$home/$aside/$dir/$name"
    echo "-- Set aside (uid $uid, not a job of theirs): $home/$dir/$name -> $home/$aside/$dir/$name"
    moved=$((moved + 1))
  done < <(find "$home/$dir/" -mindepth 1 -maxdepth 1 -printf '%U/%f\0')
done
if [[ $moved -gt 0 ]]; then
  echo "-- $moved file(s) that users made beside root's programs are set aside in $home/$aside: look at them, then remove them"
fi
