#!/usr/bin/env bash
# Draws every function body of C and C++ code already on the machine with
# the engine and prints the share of diagrams within 100 columns, the
# widest, and the words and characters cut by wrapping.
#
# Usage: scripts/engine-census.sh [BUILD] [--show-wide N] [--show-cuts N]
#        [--bodies] [-- DIR...]
# BUILD defaults to build; DIRs default to the system's C++ and Qt headers,
# googletest, the C examples under /usr/share/doc and /tmp/csrc/src.
set -euo pipefail
build=build
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  build=$1
  shift
fi
args=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  args+=("$1")
  shift
done
[ $# -gt 0 ] && shift
dirs=("$@")
if [ ${#dirs[@]} -eq 0 ]; then
  dirs=(/usr/include/c++/12 /usr/include/x86_64-linux-gnu/qt6
        /usr/src/googletest /usr/share/doc /tmp/csrc/src)
fi
existing=()
for d in "${dirs[@]}"; do
  [ -d "$d" ] && existing+=("$d")
done
find "${existing[@]}" -type f \( -name '*.c' -o -name '*.h' -o -name '*.cc' \
  -o -name '*.cpp' -o -name '*.cxx' -o -name '*.hpp' -o -name '*.tcc' \) \
  -size -8M | LC_ALL=C sort |
  "$build/bench/engine/diagram_census" ${args[@]+"${args[@]}"}
