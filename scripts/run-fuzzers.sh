#!/usr/bin/env bash
# Runs the libFuzzer targets of BUILD/fuzz one after another, each for
# SECONDS seconds (all of them, or those named):
#
#   scripts/run-fuzzers.sh BUILD SECONDS [TARGET...]
#
# Each starts from its seeds (fuzz/seeds.txt), its findings
# (tests/data/fuzz/TARGET/) and the corpus it grew in earlier runs
# (BUILD/corpus/TARGET/, never part of the repository). An input that
# crashes, hangs or leaks is copied into tests/data/fuzz/TARGET/, where the
# replay test of `make test` keeps failing on it until the fault is fixed;
# minimise it (fuzz_TARGET -minimize_crash=1 -runs=10000 INPUT) before it
# is committed. Exits 1 when any target found something.
#
# FUZZ_SEED, when set, fixes libFuzzer's random seed: a short run then takes
# the same path through the same inputs every time, so its verdict on a
# change does not hang on luck. Long runs leave it unset to explore.
set -euo pipefail

build=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(diagram scan soap_answer soap_request json_api http_head picture)
fi

# An input that takes this long is a hang, far above any input's real time.
# libFuzzer's "slow unit" reports (10 s by default) are turned off: below
# the hang limit they only tell of a loaded machine (one such unit took
# 10 s beside a build and 0.15 s alone), and they would fail the run.
timeout_seconds=20

symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
if [ -x "$symbolizer" ]; then export ASAN_SYMBOLIZER_PATH=$symbolizer; fi
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# What system libraries keep for the process's life (fontconfig's cache,
# which the picture writers load) is no leak of ours.
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp

failed=()
for target in "${targets[@]}"; do
  fuzzer=$build/fuzz/fuzz_$target
  # Without a limit libFuzzer keeps to the size of the largest seed; a
  # body or a source file may well be larger.
  case $target in
    soap_*) dict=$root/fuzz/xml.dict max_len=8192 ;;
    json_api) dict=$root/fuzz/json.dict max_len=8192 ;;
    http_head) dict=$root/fuzz/http.dict max_len=8192 ;;
    diagram | picture) dict=$root/fuzz/c.dict max_len=4096 ;;
    *) dict=$root/fuzz/c.dict max_len=8192 ;;
  esac

  seeds=$build/seeds/$target
  rm -rf "$seeds"
  mkdir -p "$seeds"
  while read -r name folder suffix; do
    case $name in '' | '#'*) continue ;; esac
    [ "$name" = "$target" ] || continue
    for f in "$root/$folder"/*"${suffix:-}"; do
      [ -f "$f" ] && cp "$f" "$seeds/"
    done
  done <"$root/fuzz/seeds.txt"

  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  findings=$root/tests/data/fuzz/$target
  logs=$build/logs
  rm -rf "$artifacts"
  mkdir -p "$corpus" "$artifacts" "$logs"
  inputs=("$corpus" "$seeds")
  [ -d "$findings" ] && inputs+=("$findings")

  status=0
  "$fuzzer" -max_total_time="$seconds" -timeout="$timeout_seconds" \
    ${FUZZ_SEED:+-seed="$FUZZ_SEED"} \
    -report_slow_units=$((timeout_seconds * 10)) \
    -max_len="$max_len" -rss_limit_mb=2048 -dict="$dict" \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "${inputs[@]}" \
    >"$logs/$target.log" 2>&1 || status=$?

  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$target.log")
  # A run that died at once has no such line; that must not end the script
  # before it reports the run.
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' "$logs/$target.log" |
    tail -1 || true)
  echo "fuzz_$target: ${runs:-?} runs in ${seconds}s, ${cov:-no coverage line}"

  found=("$artifacts"/*)
  if [ "$status" -ne 0 ] || [ -e "${found[0]}" ]; then
    failed+=("$target")
    grep -E '^(==[0-9]+==|SUMMARY|==== fuzz check failed)' "$logs/$target.log" |
      head -20 || true
    mkdir -p "$findings"
    for f in "${found[@]}"; do
      [ -e "$f" ] || continue
      cp "$f" "$findings/"
      echo "  kept $(basename "$f") in tests/data/fuzz/$target/ (log: $logs/$target.log)"
    done
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
