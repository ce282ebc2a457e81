#!/usr/bin/env bash
# Fetches Debian source packages and unpacks them into a folder outside the
# repository, as real code for checks such as scripts/picture-census.py to
# run over (nothing of it is ever copied into the repository).
#
# Usage: scripts/fetch-debian-sources.sh DIR PACKAGE...
#   e.g. scripts/fetch-debian-sources.sh /work/sources lua5.4 zlib jq tmux
#   Each PACKAGE (a source package name) ends up unpacked as
#   DIR/PACKAGE-VERSION/. A package already unpacked there is skipped, so
#   the script can be run again at no cost.
#
# The machine's apt has no deb-src line, and the check should not change
# the system's apt, so apt runs here on a private sources list, package
# lists and cache, all kept in DIR.
set -euo pipefail

if [ $# -lt 2 ]; then
  sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
fi
dir=$1
shift
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

# A package counts as there when a folder PACKAGE-VERSION with the
# debian/ folder that dpkg-source lays down is in DIR; a half-unpacked one
# (no debian/) is fetched again.
unpacked() {
  local d
  for d in "$dir/$1"-[0-9]*/; do
    [ -d "$d/debian" ] && return 0
  done
  return 1
}

wanted=()
for p in "$@"; do
  if unpacked "$p"; then
    echo "$p: already in $dir"
  else
    wanted+=("$p")
  fi
done
[ ${#wanted[@]} -eq 0 ] && exit 0

if ! command -v dpkg-source >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq dpkg-dev
fi

cat > "$dir/sources.list" <<'EOF'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
EOF
mkdir -p "$dir/apt-lists/partial" "$dir/apt-cache/archives/partial"
apt_opts=(
  -o "Dir::Etc::SourceList=$dir/sources.list"
  -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$dir/apt-lists"
  -o "Dir::Cache=$dir/apt-cache"
  # DIR is root's; apt's unprivileged download user could not write there
  # and would only warn about it.
  -o APT::Sandbox::User=root
)
apt-get "${apt_opts[@]}" -qq update

cd "$dir"
status=0
for p in "${wanted[@]}"; do
  echo "$p: fetching"
  if ! apt-get "${apt_opts[@]}" -qq source "$p" >"$dir/$p.log" 2>&1; then
    echo "$p: apt-get source failed, see $dir/$p.log" >&2
    status=1
  elif ! unpacked "$p"; then
    echo "$p: fetched but no $p-VERSION/ folder, see $dir/$p.log" >&2
    status=1
  fi
done
for p in "${wanted[@]}"; do
  for d in "$dir/$p"-[0-9]*/; do
    [ -d "$d/debian" ] && echo "$p: ${d%/}"
  done
done
exit $status
