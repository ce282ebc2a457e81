#!/usr/bin/env bash
# Converts every file of examples/ with the embedded service and prints the
# diagrams. Until the command-line tool exists it says so.
set -euo pipefail
build=${1:-build}
vons="$build/cli/vons"
if [ ! -x "$vons" ]; then
  echo "The command-line tool is not built yet; 'make test' runs the tests." >&2
  exit 0
fi
for f in examples/*.c examples/*.cc examples/*.cpp; do
  [ -e "$f" ] || continue
  echo "=== $f"
  "$vons" convert "$f"
done
