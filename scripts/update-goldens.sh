#!/usr/bin/env bash
# Rewrites the golden outputs of the examples from the current build. Run it
# only after reviewing the new diagrams by eye: the tests compare against
# whatever this writes.
set -euo pipefail
build=${1:-build}
mkdir -p tests/data/cli/golden
for f in examples/*; do
  VONS_SERVICE= "$build/cli/vons" convert "$f" --utf8 \
    -o "tests/data/cli/golden/$(basename "$f").ns.txt"
done
