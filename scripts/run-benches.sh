#!/usr/bin/env bash
# Runs every benchmark binary that the build produced under bench/.
set -euo pipefail
build=${1:-build}
for b in "$build"/bench/*/*_bench; do
  [ -x "$b" ] || continue
  echo "=== $b"
  "$b"
done
