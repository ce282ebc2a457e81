#!/usr/bin/env bash
# The pages and pictures of examples/ in Debian's chromium, headless: see
# picture_page_test.mjs. Usage: run_picture_page_test.sh VONS EXAMPLES
set -euo pipefail
vons=$1
examples=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -d "$here/node_modules/puppeteer-core" ]; then
  echo "puppeteer-core is not installed: run make test-deps" >&2
  exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
env -u VONS_SERVICE "$vons" convert "$examples" --format html -o "$tmp/html"
env -u VONS_SERVICE "$vons" convert "$examples/queue.c" --format svg \
  -o "$tmp/svg"
node "$here/picture_page_test.mjs" /usr/bin/chromium \
  "$tmp/svg/queue.c/queue_pop.svg" "$tmp"/html/*.cpp.html "$tmp"/html/*.c.html
