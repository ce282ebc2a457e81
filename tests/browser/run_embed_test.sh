#!/usr/bin/env bash
# A documentation page that embeds a diagram by an image link
# (/structogram/svg/ENCODED), in Debian's chromium, headless, against a
# real `vons serve` on a free loopback port: see embed_test.mjs.
# Usage: run_embed_test.sh VONS EXAMPLES
set -euo pipefail
vons=$1
examples=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -d "$here/node_modules/puppeteer-core" ]; then
  echo "puppeteer-core is not installed: run make test-deps" >&2
  exit 1
fi
tmp=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

"$vons" serve --host 127.0.0.1 --port 0 --threads 2 2>"$tmp/serve.log" &
pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's|^serving http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$tmp/serve.log")
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  cat "$tmp/serve.log" >&2
  exit 1
fi
# The picture the command draws of the same function, to compare sizes.
env -u VONS_SERVICE "$vons" convert "$examples/queue.c" --format svg \
  --function queue_pop >"$tmp/queue_pop.svg"
node "$here/embed_test.mjs" /usr/bin/chromium "$tmp" "$examples/queue.c" \
  "$tmp/queue_pop.svg" "http://127.0.0.1:$port"
