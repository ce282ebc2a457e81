#!/usr/bin/env bash
# Draws the diagram of every function of C and C++ sources as SVG and writes
# what Doxygen needs to show them all in its HTML, with no comment added to
# any source: see docs/doxygen.md.
#
# Usage: structograms.sh SRC... OUTDIR
#   SRC     source files and folders, as `vons convert` takes them
#   OUTDIR  made if missing; afterwards it holds
#             *.svg                    the pictures, one folder for all
#             structograms.dox         a page per source file, a section
#                                      per function with its picture
#             Doxyfile.structograms    for @INCLUDE at the end of a Doxyfile
# Environment: VONS (default vons), VONS_OPTIONS (more options for
# vons convert, e.g. "--labels en --style rows").
# Exit status: 0 drawn; 1 vons failed on some function (the rest is still
# written and indexed, the failures are on standard error); 2 usage.
set -euo pipefail

if [ $# -lt 2 ]; then
  sed -n '6,17s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
vons=${VONS:-vons}
out=${*: -1}
sources=("${@:1:$#-1}")

# A rerun replaces what an earlier run wrote, and only that: a folder that
# holds other files and no index of ours is refused rather than emptied.
if [ -d "$out" ] && [ -n "$(ls -A "$out")" ] && [ ! -f "$out/structograms.dox" ]; then
  echo "structograms.sh: $out is not empty and was not written by this script" >&2
  exit 2
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/*.svg "$out/structograms.dox" "$out/Doxyfile.structograms"

tree=$(mktemp -d "$out/.vons.XXXXXX")
trap 'rm -rf "$tree"' EXIT

# vons lays the pictures out as TREE/<source path>/<function>.svg; its
# status 1 means some functions failed while the others were drawn.
status=0
# shellcheck disable=SC2086 # VONS_OPTIONS is a list of words on purpose
"$vons" convert "${sources[@]}" --format svg -o "$tree" ${VONS_OPTIONS:-} || status=$?
if [ "$status" -gt 1 ]; then
  exit "$status"
fi

# Doxygen copies every \image into the one html folder under its base name,
# so the pictures must have names that differ without their folders: each
# gets its path in the tree, / written as --. Then one awk reads each
# picture's title (the function's declaration) and first source line,
# and a second writes the pages in source order.
(cd "$tree" && find . -type f -name '*.svg' -print0 | LC_ALL=C sort -z |
  xargs -0 -r awk '
    FNR == 1 { files[++n] = FILENAME; title = ""; line = "" }
    title == "" && match($0, /<title>.*<\/title>/) {
      title = substr($0, RSTART + 7, RLENGTH - 15)
      t[FILENAME] = title
    }
    line == "" && match($0, /data-line="[0-9]+"/) {
      line = substr($0, RSTART + 11, RLENGTH - 12)
      l[FILENAME] = line
      if (title != "") nextfile
    }
    # An empty body has no block and so no line: such functions come last.
    END {
      for (i = 1; i <= n; i++) {
        f = files[i]
        printf "%s\037%s\037%s\n", f, ((f in l) ? l[f] : 999999999), t[f]
      }
    }') |
  LC_ALL=C sort -t $'\037' -k1,1 |
  awk -F '\037' -v tree="$tree" -v out="$out" '
    function safe(s, keep) {
      gsub("[^A-Za-z0-9" keep "]", "_", s)
      return s
    }
    function unique(s, used,   n, t) {
      t = s
      for (n = 2; t in used; n++) t = s "-" n
      used[t] = 1
      return t
    }
    # What Doxygen would read as a command or as Markdown in a heading is
    # escaped; the title keeps the &lt; &gt; &amp; &quot; of the SVG, which
    # Doxygen shows as the characters.
    function heading(s) {
      gsub(/\\/, "\\\\", s)
      gsub(/[@*_#%$`]/, "\\\\&", s)
      while (s ~ /~~/) sub(/~~/, "~\\&zwj;~", s)
      return s
    }
    {
      path = substr($1, 3)
      n = split(path, parts, "/")
      file = parts[n]
      source = substr(path, 1, length(path) - length(file) - 1)
      stem = file
      sub(/\.svg$/, "", stem)
      # A tall diagram comes in parts, f.1of3.svg and on: one section.
      base = stem
      part = 0
      if (match(stem, /\.[0-9]+of[0-9]+$/)) {
        base = substr(stem, 1, RSTART - 1)
        part = substr(stem, RSTART + 1) + 0
      }
      flat = path
      gsub("/", "--", flat)
      sub(/\.svg$/, "", flat)
      flat = unique(safe(flat, "_.~+-"), names) ".svg"
      printf "%s\037%s\n", tree "/" path, out "/" flat > (tree "/.moves")
      key = source "\037" base
      if (!(key in first) || $2 + 0 < first[key] + 0) first[key] = $2
      if (!(key in title)) {
        title[key] = $3
        nkeys++
        keys[nkeys] = key
        if (!(source in seen)) {
          seen[source] = 1
          nsources++
          sourcelist[nsources] = source
        }
      }
      if (part == 0) part = 1
      pictures[key, part] = flat
      if (part > count[key]) count[key] = part
    }
    END {
      dox = out "/structograms.dox"
      print "/// \\page structograms Structograms" > dox
      print "///" > dox
      print "/// The Nassi-Shneiderman diagram of every function, drawn by vons," > dox
      print "/// a page per source file." > dox
      print "///" > dox
      for (i = 1; i <= nsources; i++) {
        page[sourcelist[i]] = unique("structograms_" safe(sourcelist[i], "_"), ids)
        print "/// - \\subpage " page[sourcelist[i]] > dox
      }
      for (i = 1; i <= nsources; i++) {
        s = sourcelist[i]
        print "" > dox
        print "/// \\page " page[s] " " heading(s) > dox
        # The sections of a page in source order, by the line of each
        # function first block.
        m = 0
        for (k = 1; k <= nkeys; k++) {
          split(keys[k], kp, "\037")
          if (kp[1] != s) continue
          m++
          order[m] = keys[k]
        }
        for (a = 2; a <= m; a++) {
          v = order[a]
          for (b = a - 1; b >= 1 && first[order[b]] + 0 > first[v] + 0; b--) {
            order[b + 1] = order[b]
          }
          order[b + 1] = v
        }
        for (a = 1; a <= m; a++) {
          key = order[a]
          split(key, kp, "\037")
          print "///" > dox
          print "/// \\section " unique(page[s] "_" safe(kp[2], "_"), ids) " " heading(title[key]) > dox
          for (p = 1; p <= count[key]; p++) {
            print "///" > dox
            print "/// \\image html " pictures[key, p] > dox
          }
        }
      }
    }'
if [ -f "$tree/.moves" ]; then
  while IFS=$'\037' read -r from to; do
    mv "$from" "$to"
  done <"$tree/.moves"
else
  # No function anywhere: an empty index, so that Doxygen still runs.
  printf '/// \\page structograms Structograms\n///\n/// No function found.\n' \
    >"$out/structograms.dox"
fi

# Paths in double quotes: Doxygen splits lists at blanks otherwise.
cat >"$out/Doxyfile.structograms" <<EOF
# Written by structograms.sh: @INCLUDE it at the end of a Doxyfile that
# sets INPUT (+= to an empty INPUT would leave only the index).
INPUT      += "$out/structograms.dox"
IMAGE_PATH += "$out"
ALIASES    += "structogram{1}=\\image html \\1.svg"
EOF
exit "$status"
