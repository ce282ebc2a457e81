#!/usr/bin/env bash
# Converts every file of examples/ with the embedded service and prints the
# diagrams.
set -euo pipefail
build=${1:-build}
for f in examples/*.c examples/*.cc examples/*.cpp; do
  [ -e "$f" ] || continue
  echo "=== $f"
  VONS_SERVICE= "$build/cli/vons" convert "$f"
done
