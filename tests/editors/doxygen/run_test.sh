#!/usr/bin/env bash
# The Doxygen recipe of docs/doxygen on examples/, with Debian's doxygen:
# every function's picture must end up in the HTML (check_html.py), and a
# function comment using \structogram{...} must show its picture too.
# Usage: run_test.sh VONS EXAMPLES
set -euo pipefail
vons=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
examples=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
recipe=$here/../../../docs/doxygen/structograms.sh
command -v doxygen >/dev/null || {
  echo "doxygen is not installed: run make test-deps" >&2
  exit 1
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The pictures come from this vons, never from a server.
unset VONS_SERVICE
sources=("$examples"/*.c "$examples"/*.cpp)
before=$(sha256sum "$examples"/*)

# The recipe reads examples/ where it is; only Doxygen reads a copy, in
# which queue.c documents itself and queue_pop asks for its picture.
mkdir "$tmp/src"
cp "${sources[@]}" "$tmp/src/"
python3 - "$tmp/src/queue.c" <<'PY'
import sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
decl = "int queue_pop(struct queue *q, int *value)\n"
assert decl in text, "queue_pop is not where the test expects it"
text = "/** \\file */\n" + text.replace(
    decl, "/** Takes the oldest item. \\structogram{queue.c--queue_pop} */\n" + decl)
open(path, "w", encoding="utf-8").write(text)
PY

VONS=$vons "$recipe" "$examples" "$tmp/pictures"
# A second run over the same folder replaces the first.
VONS=$vons "$recipe" "$examples" "$tmp/pictures"

cat >"$tmp/Doxyfile" <<DOXYFILE
PROJECT_NAME         = "Examples"
INPUT                = "$tmp/src"
OUTPUT_DIRECTORY     = "$tmp/doc"
GENERATE_LATEX       = NO
HAVE_DOT             = NO
QUIET                = YES
WARN_IF_UNDOCUMENTED = NO
WARN_LOGFILE         = "$tmp/warnings.log"
@INCLUDE             = "$tmp/pictures/Doxyfile.structograms"
DOXYFILE
(cd "$tmp" && doxygen Doxyfile)

failures=0
# Doxygen says what it could not place: a missing image, a command it did
# not expect in the index.
if grep -E 'structograms\.dox|image|\.svg' "$tmp/warnings.log"; then
  echo "FAIL: Doxygen warned about the pictures or their index" >&2
  failures=$((failures + 1))
fi
python3 "$here/check_html.py" "$vons" "$tmp/doc/html" "${sources[@]}" ||
  failures=$((failures + 1))
grep -q 'data="queue.c--queue_pop.svg"\|src="queue.c--queue_pop.svg"' \
  "$tmp/doc/html/queue_8c.html" || {
  echo "FAIL: the \\structogram comment of queue_pop shows no picture in queue_8c.html" >&2
  failures=$((failures + 1))
}
[ "$(sha256sum "$examples"/*)" = "$before" ] || {
  echo "FAIL: the examples changed" >&2
  failures=$((failures + 1))
}
[ "$failures" = 0 ] && echo "all checks passed"
exit $((failures > 0))
