# Shared by scripts/test and scripts/demo.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# The test sandbox (a private mount namespace) and the install of setuid
# programs need root; without it they would fail half-way with less clear
# messages.
# need_root SCRIPT
need_root() {
  [[ $(id -u) -eq 0 ]] && return 0
  echo "$(basename "$1"): needs root (the test sandbox and the install): run it as sudo $1" >&2
  exit 1
}

# The test sandbox gives every program a private /tmp, which would hide a
# checkout that lives under /tmp (and the programs built in it). Such a
# checkout is built and tested from a copy under /var/tmp instead.
# relocate_out_of_tmp SCRIPT [ARGS...]
relocate_out_of_tmp() {
  case "$top/" in
    /tmp/*)
      local copy=/var/tmp/vostrel-$(printf '%s' "$top" | md5sum | cut -c1-12)
      echo "== $top is under /tmp, which the test sandbox replaces: working in $copy"
      mkdir -p "$copy"
      (cd "$top" && tar --exclude='./build' --exclude='./build-asan' -cf - .) | (cd "$copy" && tar -xf -)
      exec bash "$copy/scripts/$(basename "$1")" "${@:2}"
      ;;
  esac
}

# Installs every package listed in scripts/packages.d/*.txt that is missing.
install_packages() {
  local wanted missing=()
  wanted=$(sed -e 's/#.*//' "$top"/scripts/packages.d/*.txt | tr -s ' \t' '\n' | grep -v '^$' | sort -u)
  for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "== installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# build DIR [cmake args...]
build() {
  local dir=$1; shift
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
