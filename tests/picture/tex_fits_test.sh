#!/usr/bin/env bash
# Code that broke the LaTeX diagrams compiles with pdflatex, and every
# statement reaches the PDF: text TeX could take for commands in cells of
# every kind, a switch of 30 cases and 24 nested ifs (from DATA), 120 statements in a row (which once overflowed a diagram of guessed
# height), a tall function between two small ones (cut into pieces inside a
# loop, an if, a chain and a do-while), and one statement of 210 KB (longer
# than TeX's input buffer). Each statement holds a word of its own; every
# such word of a source must be in the text of its PDF, no line of a .tex
# may come near TeX's buffer, and no dimension may stray into the text.
# Usage: tex_fits_test.sh VONS DATA
set -euo pipefail
vons=$1
data=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# 120 statements in a row.
{
  echo 'void straight(int *v) {'
  for i in $(seq -w 1 120); do echo "  v[$i] = s$i(v[0]);"; done
  echo '}'
} >"$tmp/straight.c"

# Two small functions around one that is higher than several pages in each
# of the shapes that can be cut: a loop's body, an if's columns, a chain of
# cases and a do-while's body.
{
  echo 'int first(int a) { return f001(a); }'
  echo 'int tall(int n) {'
  echo '  int r = 0;'
  echo '  for (int i = 0; i < n; i++) {'
  for i in $(seq -w 1 80); do echo "    r += p$i(i);"; done
  echo '  }'
  echo '  if (n > 3) {'
  for i in $(seq -w 1 60); do echo "    r -= q$i(r);"; done
  echo '  } else {'
  for i in $(seq -w 1 45); do echo "    r ^= u$i(r);"; done
  echo '  }'
  echo '  switch (r) {'
  for c in $(seq 1 9); do
    echo "  case $c:"
    for i in $(seq 1 9); do echo "    r = c$c$i(r);"; done
    echo '    break;'
  done
  echo '  }'
  echo '  do {'
  for i in $(seq -w 1 70); do echo "    r *= d$i(r);"; done
  echo '  } while (r < n);'
  echo '  return r;'
  echo '}'
  echo 'int last(int a) { return g001(a); }'
} >"$tmp/tall.c"

# One statement of 210 KB.
{
  echo 'int huge(void) {'
  printf '  return h('
  seq -f 'w%05g' 1 26250 | paste -sd, | sed 's/,/, /g' | tr -d '\n'
  echo ');'
  echo '}'
} >"$tmp/huge.c"
if (($(wc -c <"$tmp/huge.c") < 210000)); then
  echo "huge.c is not 210 KB" >&2
  exit 1
fi

cp "$data/switch30.c" "$data/nested24.c" "$data/tricky.c" "$tmp/"

# source  the words its statements hold (an extended regular expression)
#         options of vons convert
cases=(
  "tricky.c     m[0-9]{2}             --labels de"
  "switch30.c   k[0-9]{2}|kdef"
  "nested24.c   [te][0-9]{2}|inner"
  "straight.c   s[0-9]{3}"
  "tall.c       [fg]001|[pqud][0-9]{2}|c[0-9]{2}"
  "huge.c       w[0-9]{5}"
)
count=0
for row in "${cases[@]}"; do
  read -r source words options <<<"$row"
  stem=${source%.c}
  # shellcheck disable=SC2086
  env -u VONS_SERVICE "$vons" convert "$tmp/$source" --format tex $options \
    -o "$tmp/$stem.tex"
  longest=$(awk '{ if (length($0) > n) n = length($0) } END { print n }' \
    "$tmp/$stem.tex")
  if ((longest > 4000)); then
    echo "$stem.tex has a line of $longest bytes" >&2
    exit 1
  fi
  if ! (cd "$tmp" && pdflatex -no-shell-escape -interaction=nonstopmode \
    -halt-on-error "$stem.tex" >/dev/null); then
    echo "pdflatex failed on $stem.tex:" >&2
    grep -A5 '^!' "$tmp/$stem.log" >&2 || true
    exit 1
  fi
  pdftotext -raw "$tmp/$stem.pdf" "$tmp/$stem.txt"
  grep -oE "\\b($words)\\b" "$tmp/$source" | sort -u >"$tmp/$stem.want"
  grep -oE "\\b($words)\\b" "$tmp/$stem.txt" | sort -u >"$tmp/$stem.got"
  lost=$(comm -23 "$tmp/$stem.want" "$tmp/$stem.got" | wc -l)
  if ((lost > 0)); then
    echo "$stem.pdf lacks $lost of $(wc -l <"$tmp/$stem.want") statements:" \
      "$(comm -23 "$tmp/$stem.want" "$tmp/$stem.got" | head -5 | tr '\n' ' ')" >&2
    exit 1
  fi
  if grep -qE '[0-9]\.[0-9]+pt' "$tmp/$stem.txt"; then
    echo "$stem.pdf shows a dimension as text:" \
      "$(grep -oE '[0-9.]+pt' "$tmp/$stem.txt" | head -1)" >&2
    exit 1
  fi
  count=$((count + 1))
done

# The pieces of the tall function say that they go on, and the three
# functions come in order.
if ! grep -q 'continued in the next diagram' "$tmp/tall.txt"; then
  echo "tall.pdf has no continuation note" >&2
  exit 1
fi
order=$(grep -oE '\b(f001|p01|g001)\b' "$tmp/tall.txt" | tr '\n' ' ')
if [[ "$order" != "f001 p01 g001 " ]]; then
  echo "tall.pdf has its functions in the order $order" >&2
  exit 1
fi
echo "$count passed, 0 failed"
