#!/usr/bin/env bash
# Runs the engine benchmark (bench/engine) built on the engine of a base
# revision and on the engine of the current build in turn, several rounds,
# and prints their results side by side, so that both are measured under
# the same load of the machine. Both use the benchmark sources of the
# working tree, hence the same bodies.
#
# Usage: scripts/engine-bench-compare.sh [BUILD] [BASE_REVISION] [ROUNDS]
# (defaults: build, HEAD, 5). The base engine is compiled from `git archive`
# of its engine/, with the lexer and the UTF-8 helpers it uses, with the
# flags of RelWithDebInfo.
set -euo pipefail
build=${1:-build}
base=${2:-HEAD}
rounds=${3:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
git archive "$base" engine lex platform | tar -x -C "$tmp"
g++ -std=c++20 -O2 -g -DNDEBUG -I"$tmp" "$tmp"/engine/*.cc "$tmp"/lex/*.cc \
  "$tmp"/platform/utf8.cc \
  bench/engine/engine_bench.cc bench/engine/diagram_stats.cc \
  bench/engine/layout_corpus.cc -o "$tmp/base_bench"
for _ in $(seq "$rounds"); do
  echo "base $base: $("$tmp/base_bench" | grep '^engine:')"
  echo "this build: $("$build/bench/engine/engine_bench" | grep '^engine:')"
done
echo "base $base: $("$tmp/base_bench" | grep '^layout:')"
echo "this build: $("$build/bench/engine/engine_bench" | grep '^layout:')"
