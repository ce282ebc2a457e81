#!/usr/bin/env bash
# The installation as a user gets it: `cmake --install` into a scratch
# DESTDIR, the installed tools run from there, and the Debian package that
# CPack makes of the same build, checked with dpkg-deb, man and lintian.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail

source_dir=$1
build_dir=$2
version=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Never the real system: the prefix is only ever used under $root.
DESTDIR=$root cmake --install "$build_dir" --prefix /usr >"$work/install.log"

# The tools must run from where they are installed, away from the build
# tree, with the service they start themselves.
unset VONS_SERVICE
vons=$root/usr/bin/vons
[ "$("$vons" --version)" = "vons $version" ] ||
  fail "installed vons --version: $("$vons" --version)"
examples=("$source_dir"/examples/*.c)
if "$vons" convert --utf8 "${examples[@]}" -o "$work/out" 2>"$work/convert.err"; then
  for f in "${examples[@]}"; do
    grep -q '┌' "$work/out/$(basename "$f").ns.txt" ||
      fail "no diagram in the conversion of $f"
  done
else
  fail "installed vons convert: $(cat "$work/convert.err")"
fi
[ -x "$root/usr/bin/Qvb31E1" ] || fail "Qvb31E1 not installed"

# The example unit starts the vons of this installation.
grep -qx 'ExecStart=/usr/bin/vons serve --host 127.0.0.1 --port %i' \
  "$root/usr/share/doc/quorvimble/examples/vons@.service" ||
  fail "the installed unit does not run /usr/bin/vons"

# The desktop entry's command and icon are the installed ones.
desktop=$root/usr/share/applications/Qvb31E1.desktop
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[ -x "$root/usr/bin/$exec_name" ] || fail "desktop entry runs '$exec_name'"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon_name.svg" ] ||
  fail "desktop entry's icon '$icon_name' not installed"

# The completion offers the formats after --format, and the commands first.
completion() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
           _vons; echo "${COMPREPLY[*]}"' _ \
    "$root/usr/share/bash-completion/completions/vons" "$@"
}
[ "$(completion vons convert --format '')" = "text svg png pdf html tex" ] ||
  fail "completion after --format: $(completion vons convert --format '')"
[ "$(completion vons convert --labels '')" = "de en" ] ||
  fail "completion after --labels: $(completion vons convert --labels '')"
[ "$(completion vons s)" = "serve" ] || fail "completion of a command"
[ "$(completion vons l)" = "list" ] || fail "completion of list"
[ "$(completion vons help l)" = "list" ] || fail "completion of help list"

# Each page renders, and groff has nothing to say about it.
for page in vons Qvb31E1; do
  file=$root/usr/share/man/man1/$page.1.gz
  if ! MANWIDTH=80 man --warnings -E UTF-8 -l "$file" >"$work/$page.txt" \
    2>"$work/$page.err"; then
    fail "man cannot render $page.1"
  fi
  [ ! -s "$work/$page.err" ] || fail "man warns on $page.1: $(cat "$work/$page.err")"
  grep -q '^EXIT STATUS' "$work/$page.txt" || fail "$page.1 lacks EXIT STATUS"
done
grep -q 'VONS_SERVICE' "$work/vons.txt" || fail "vons.1 lacks VONS_SERVICE"

# The package, built in the scratch folder from the same build.
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/deb" \
  >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  fail "cpack"
}
debs=("$work"/deb/quorvimble_"$version"_*.deb)
deb=${debs[0]}
if [ ! -f "$deb" ]; then
  fail "no package in $work/deb"
  exit 1
fi

dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
for path in usr/bin/vons usr/bin/Qvb31E1 \
  usr/share/man/man1/vons.1.gz usr/share/man/man1/Qvb31E1.1.gz \
  usr/share/bash-completion/completions/vons \
  usr/share/applications/Qvb31E1.desktop \
  usr/share/icons/hicolor/scalable/apps/quorvimble.svg \
  usr/share/doc/quorvimble/copyright usr/share/doc/quorvimble/changelog.gz \
  usr/share/doc/quorvimble/README.md \
  usr/share/doc/quorvimble/examples/nginx.conf \
  usr/share/doc/quorvimble/examples/vons@.service; do
  grep -qx "./$path" "$work/contents" || fail "package lacks /$path"
done

# Depends must name the package of every Qt and curl library the binaries
# load, as dpkg-shlibdeps found them.
[ "$(dpkg-deb -f "$deb" Package)" = quorvimble ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
needed=$(for b in vons Qvb31E1; do
  objdump -p "$root/usr/bin/$b" | awk '$1 == "NEEDED" {print $2}'
done | grep -E '^lib(Qt6|curl)' | sort -u)
grep -q '^libQt6Widgets' <<<"$needed" || fail "Qvb31E1 does not link Qt 6 Widgets"
grep -q '^libcurl' <<<"$needed" || fail "vons does not link libcurl"
for lib in $needed; do
  owner=$(dpkg -S "*/$lib" | head -n1 | cut -d: -f1)
  grep -qE "(^|, )$owner( |,|$)" <<<"$depends" ||
    fail "Depends lacks $owner (for $lib): $depends"
done

# lintian as Debian's archive would run it: no error. It exits other than
# 0 on an error or when it cannot check at all.
if ! lintian --allow-root --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1; then
  fail "lintian: $(grep -v '^[WIPNX]:' "$work/lintian.log")"
fi
cat "$work/lintian.log"
grep -q '^E:' "$work/lintian.log" && fail "lintian reports errors"

[ "$failures" -eq 0 ]
