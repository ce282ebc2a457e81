#!/usr/bin/env bash
# What each format costs in memory for a large source: `vons convert` of a
# generated source of about 10 MB (48,000 functions of loops, branches and
# switches), and of one function of 4 MB, into each format, printing the
# process's peak resident memory and its time. Documents are written a
# function at a time, so a source of many functions costs about what one
# of them does; one huge function costs what its own figure does.
#
#   bench/cli/picture_memory.sh BUILD [FORMAT...]   (default: every format)
set -euo pipefail
build=$1
shift
formats=("$@")
[ ${#formats[@]} -eq 0 ] && formats=(text svg png html pdf tex)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

python3 - "$dir" <<'PY'
import sys
out = sys.argv[1]
parts, size, i = [], 0, 0
while size < 10_000_000:
    f = (f"int f{i}(int *a, int n) {{\n  int s = 0;\n"
         f"  for (int k = 0; k < n; k++) {{\n"
         f"    if (a[k] > {i % 97}) s += a[k]; else s -= {i % 13};\n  }}\n"
         f"  switch (n) {{ case 1: s++; break; case 2: s--; break; "
         f"default: s = 0; }}\n  return s;\n}}\n")
    parts.append(f); size += len(f); i += 1
open(out + "/many.c", "w").write("".join(parts))
parts, size, i = ["int huge(int *a, int n) {\n"], 0, 0
while size < 4_000_000:
    s = f"  if (a[{i}] > n) {{ a[{i}] = n; }} else {{ n += a[{i}]; }}\n"
    parts.append(s); size += len(s); i += 1
open(out + "/huge.c", "w").write("".join(parts) + "  return n;\n}\n")
PY

python3 - "$build/cli/vons" "$dir" "${formats[@]}" <<'PY'
import os, resource, subprocess, sys, time
vons, dir, formats = sys.argv[1], sys.argv[2], sys.argv[3:]
print(f"{'source':<14} {'format':<6} {'peak MiB':>9} {'seconds':>8}")
for source in ("many.c", "huge.c"):
    for fmt in formats:
        out = os.path.join(dir, f"out-{source}-{fmt}")
        start = time.time()
        # Each run in a child of its own, so that its peak is its alone.
        child = subprocess.Popen(
            ["python3", "-c",
             "import resource, subprocess, sys;"
             "r = subprocess.run(sys.argv[1:]).returncode;"
             "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss);"
             "sys.exit(r)",
             vons, "convert", os.path.join(dir, source), "--format", fmt,
             "-o", out],
            stdout=subprocess.PIPE, env=dict(os.environ, VONS_SERVICE=""))
        peak_kib = int(child.communicate()[0].split()[-1])
        seconds = time.time() - start
        status = "" if child.returncode == 0 else f"  (exit {child.returncode})"
        print(f"{source:<14} {fmt:<6} {peak_kib / 1024:9.1f} {seconds:8.2f}{status}")
        subprocess.run(["rm", "-rf", out])
PY
