#!/usr/bin/env bash
# The LaTeX documents of examples/ compile with pdflatex and the struktex
# package, and the PDF holds the statements. Usage: tex_compiles_test.sh
# VONS EXAMPLES
set -euo pipefail
vons=$1
examples=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
env -u VONS_SERVICE "$vons" convert "$examples" --format tex --labels de \
  -o "$tmp"
count=0
for tex in "$tmp"/*.tex; do
  if ! (cd "$tmp" && pdflatex -interaction=nonstopmode -halt-on-error \
    "$(basename "$tex")" >/dev/null); then
    echo "pdflatex failed on $(basename "$tex"):" >&2
    grep -A5 '^!' "${tex%.tex}.log" >&2 || true
    exit 1
  fi
  count=$((count + 1))
done
text=$(pdftotext "$tmp/queue.c.pdf" - | tr -s ' \n' ' ')
for piece in 'q->count == 0' 'return -1;' 'QUEUE_TRACE' 'ja' 'nein'; do
  if [[ "$text" != *"$piece"* ]]; then
    echo "queue.c.pdf lacks '$piece'" >&2
    exit 1
  fi
done
echo "$count passed, 0 failed"
