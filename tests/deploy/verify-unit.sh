#!/usr/bin/env bash
# Checks the systemd unit of deploy/ with systemd-analyze verify, as a
# template and as one instance. The unit names the installed program; the
# check points it at the one just built, which is what exists here.
# Usage: verify-unit.sh UNIT_FILE VONS_BINARY. Exit 77 (skipped) where
# systemd-analyze is not available.
set -euo pipefail

unit=$1
vons=$2
if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "systemd-analyze not available: not checked"
  exit 77
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
name=$(basename "$unit")
sed "s|/usr/local/bin/vons|$vons|" "$unit" >"$dir/$name"
cp "$dir/$name" "$dir/${name/@/@8081}"

status=0
for file in "$dir/$name" "$dir/${name/@/@8081}"; do
  # Warnings (an unknown key, a bad value ignored) fail the check too.
  if ! output=$(systemd-analyze verify "$file" 2>&1) || [ -n "$output" ]; then
    echo "systemd-analyze verify $(basename "$file"):"
    echo "$output"
    status=1
  fi
done
exit $status
