#!/usr/bin/env bash
# What an editor waits for after each cursor move or edit: one `vons
# convert - --line N --format svg` of an unsaved buffer, as the VS Code
# extension and the Neovim plugin run it. Times, side by side in one run,
# the process alone (`vons --version`), a tiny function, a function of
# about 300 lines in a file of 60 functions, and `vons list --json` of that
# file, each as the median and the 90th percentile of RUNS runs of wall
# time, with the ratio of each to the bare process.
#
#   bench/cli/editor_latency.sh BUILD [RUNS]   (default 40 runs)
set -euo pipefail
build=$1
runs=${2:-40}
vons=$(realpath "$build/cli/vons")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

printf 'int tiny(int a)\n{\n  return a + 1;\n}\n' >"$dir/tiny.c"
python3 "$(dirname "$0")/long_source.py" "$dir"
line=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["big"])' "$dir/long.json")

# Median and 90th percentile, in milliseconds, of `runs` runs of "$@" with
# standard input from $input.
measure() {
  local input=$1
  shift
  python3 - "$runs" "$input" "$@" <<'PY'
import subprocess, sys, time
runs, stdin, cmd = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
data = open(stdin, "rb").read() if stdin != "-" else b""
times = []
for _ in range(runs):
    t = time.perf_counter()
    subprocess.run(cmd, input=data, stdout=subprocess.DEVNULL, check=True)
    times.append((time.perf_counter() - t) * 1000)
times.sort()
print(f"{times[len(times) // 2]:.1f} {times[int(len(times) * 0.9)]:.1f}")
PY
}

printf '%-34s %9s %9s %7s\n' "call ($runs runs)" "median ms" "p90 ms" "ratio"
base=""
row() {
  local name=$1 input=$2
  shift 2
  read -r median p90 < <(measure "$input" "$@")
  [ -n "$base" ] || base=$median
  printf '%-34s %9s %9s %7s\n' "$name" "$median" "$p90" \
    "$(python3 -c "print(f'{$median / $base:.2f}')")"
}
row "vons --version" - "$vons" --version
row "tiny function, --line 2" "$dir/tiny.c" \
  "$vons" convert - --name-as tiny.c --line 2 --format svg
row "300-line function, --line" "$dir/long.c" \
  "$vons" convert - --name-as long.c --line "$line" --format svg
row "300-line function, text" "$dir/long.c" \
  "$vons" convert - --name-as long.c --line "$line"
row "list --json, 60 functions" - "$vons" list --json "$dir/long.c"
