#!/usr/bin/env bash
# Runs the engine benchmark of a base revision and of the current build in
# turn, several rounds, and prints their throughput side by side, so that
# both are measured under the same load of the machine.
#
# Usage: scripts/engine-bench-compare.sh [BUILD] [BASE_REVISION] [ROUNDS]
# (defaults: build, HEAD, 5). The base is compiled from `git archive` of its
# engine/ and bench/engine/engine_bench.cc with the flags of RelWithDebInfo.
set -euo pipefail
build=${1:-build}
base=${2:-HEAD}
rounds=${3:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
git archive "$base" engine bench/engine/engine_bench.cc | tar -x -C "$tmp"
g++ -std=c++20 -O2 -g -DNDEBUG -I"$tmp" "$tmp"/engine/*.cc \
  "$tmp"/bench/engine/engine_bench.cc -o "$tmp/base_bench"
for _ in $(seq "$rounds"); do
  echo "base $base: $("$tmp/base_bench" | grep '^engine:')"
  echo "this build: $("$build/bench/engine/engine_bench" | grep '^engine:')"
done
