#!/usr/bin/env bash
# Compares the function bodies that the scanner and the body collector find
# with the function definitions Universal Ctags finds, over real code that
# is already on the machine and that nobody here wrote (nothing of it is
# copied into the repository).
#
# Usage: scripts/ctags-census.sh [BUILD_DIR] [OUT_DIR]
#   Prints one line per corpus: files, Ctags functions, found, share.
#   CENSUS_C_DIRS and CENSUS_CXX_DIRS may name more folders of C and of
#   C++ sources (separated by spaces), such as unpacked source packages.
#   OUT_DIR (default /tmp/qvb-census) receives each corpus's missed
#   functions (missed-NAME.txt) for a closer look.
#
# A Ctags function counts as found when a body closes on the line where
# Ctags says the function ends, or when a body's declaration starts at or
# before the line of its name and its brace opens at or after it. Lambdas,
# and functions of local classes, stand inside a body and are drawn as
# part of its diagram: they are counted apart ("in bodies"), as are the
# bodies Ctags does not list (extra-NAME.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-/tmp/qvb-census}
census="$build/bench/census/function_census"
mkdir -p "$out"

command -v ctags >/dev/null || bash scripts/install-deps.sh
[ -x "$census" ] || cmake --build "$build" --target function_census >/dev/null

# NAME LANGUAGE FILE... (the files are read from standard input, one a line)
run_corpus() {
  local name=$1 language=$2
  local files="$out/files-$name.txt"
  cat >"$files"
  [ -s "$files" ] || { echo "$name: no files"; return; }
  tr '\n' '\0' <"$files" | xargs -0 ctags --language-force="$language" \
    --kinds-"$language"=f --fields=+ne -f - 2>/dev/null >"$out/ctags-$name.txt" || true
  tr '\n' '\0' <"$files" | xargs -0 "$census" >"$out/found-$name.txt" 2>/dev/null || true
  awk -F'\t' -v name="$name" -v missed="$out/missed-$name.txt" \
      -v extra="$out/extra-$name.txt" '
    FNR == NR {
      n = ++bodies[$1]
      head[$1, n] = $2; open[$1, n] = $3; shut[$1, n] = $4
      found_bodies++
      next
    }
    # Function definitions only: not the properties of subparsers, and not
    # the lambdas inside bodies, which Ctags names __anon....
    $4 != "f" || $1 ~ /^__anon/ { next }
    {
      line = 0; end = 0
      for (i = 4; i <= NF; i++) {
        if ($i ~ /^line:/) line = substr($i, 6) + 0
        if ($i ~ /^end:/) end = substr($i, 5) + 0
      }
      hit = 0; inside = 0
      for (k = 1; k <= bodies[$2]; k++) {
        if ((end > 0 && shut[$2, k] == end) ||
            (head[$2, k] <= line && line <= open[$2, k])) {
          hit = k; break
        }
        if (open[$2, k] < line && line <= shut[$2, k]) inside = 1
      }
      if (hit) { found++; matched[$2, hit] = 1 }
      else if (inside) nested++
      else { missing++; print $2 ":" line ": " $1 > missed }
    }
    END {
      for (key in head) {
        split(key, part, SUBSEP)
        if (!((part[1], part[2]) in matched)) {
          print part[1] ":" head[key] ": body " open[key] "-" shut[key] > extra
          extras++
        }
      }
      close(missed); close(extra)
      total = found + missing
      share = total ? 100 * found / total : 100
      printf "%-11s ctags %6d  found %6d  missed %4d  share %6.2f%%  (in bodies: %d; bodies not in ctags: %d)\n",
             name, total, found, missing, share, nested, extras
    }' "$out/found-$name.txt" "$out/ctags-$name.txt"
  touch "$out/missed-$name.txt"
}

# The libstdc++ headers the issue measured first, then all of them.
ls /usr/include/c++/12/bits/stl_*.h /usr/include/c++/12/bits/basic_string.h |
  run_corpus stl C++
find /usr/include/c++/12 -type f | sort | run_corpus libstdc++ C++
find /usr/include/x86_64-linux-gnu/qt6 -name '*.h' -type f 2>/dev/null | sort |
  run_corpus qt6 C++
find /usr/src/googletest -type f \( -name '*.cc' -o -name '*.h' \) 2>/dev/null |
  sort | run_corpus googletest C++
# C: the examples of /usr/share/doc and the headers of /usr/include (those
# that hold C++ go with the C++ corpora).
{ find /usr/share/doc -name '*.c' -type f; find /usr/include -maxdepth 2 \
    -name '*.h' -type f -not -path '*/c++/*' -not -path '*/qt6/*'; } |
  sort >"$out/c-and-cxx.txt"
tr '\n' '\0' <"$out/c-and-cxx.txt" |
  xargs -0 grep -lE '^\s*(class|namespace|template)\b' >"$out/cxx.txt" || true
grep -vxFf "$out/cxx.txt" "$out/c-and-cxx.txt" | run_corpus c C
run_corpus c++-headers C++ <"$out/cxx.txt"

if [ -n "${CENSUS_C_DIRS:-}" ]; then
  # shellcheck disable=SC2086
  find $CENSUS_C_DIRS -type f \( -name '*.c' -o -name '*.h' \) | sort |
    run_corpus more-c C
fi
if [ -n "${CENSUS_CXX_DIRS:-}" ]; then
  # shellcheck disable=SC2086
  find $CENSUS_CXX_DIRS -type f \( -name '*.cc' -o -name '*.cpp' -o \
    -name '*.cxx' -o -name '*.h' -o -name '*.hpp' \) | sort |
    run_corpus more-c++ C++
fi
