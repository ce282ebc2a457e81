#!/usr/bin/env bash
# The service's web page in Debian's chromium, headless, against a real
# `vons serve` on a free loopback port, and again under a path prefix
# behind nginx (when nginx is installed): see service_page_test.mjs.
# Usage: run_service_page_test.sh VONS EXAMPLES
set -euo pipefail
vons=$1
examples=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -d "$here/node_modules/puppeteer-core" ]; then
  echo "puppeteer-core is not installed: run make test-deps" >&2
  exit 1
fi
tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

source_file=$examples/queue.c
env -u VONS_SERVICE "$vons" convert "$source_file" --format svg -o "$tmp/svg"
count=$(env -u VONS_SERVICE "$vons" list "$source_file" | wc -l)

"$vons" serve --host 127.0.0.1 --port 0 --threads 4 2>"$tmp/serve.log" &
pids+=($!)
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
urls=("http://127.0.0.1:$port/")

# The same page under a prefix, as an administrator would publish it
# beside other sites: nginx strips the prefix.
nginx=""
for candidate in /usr/sbin/nginx /usr/local/sbin/nginx; do
  [ -x "$candidate" ] && nginx=$candidate && break
done
if [ -n "$nginx" ]; then
  proxy_port=$(node -e "const s = require('net').createServer();
    s.listen(0, '127.0.0.1', () => { console.log(s.address().port); s.close(); });")
  mkdir -p "$tmp/nginx"
  cat >"$tmp/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $tmp/nginx/nginx.pid;
lock_file $tmp/nginx/nginx.lock;
error_log $tmp/nginx/error.log warn;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $tmp/nginx/body;
  proxy_temp_path $tmp/nginx/proxy;
  fastcgi_temp_path $tmp/nginx/fastcgi;
  uwsgi_temp_path $tmp/nginx/uwsgi;
  scgi_temp_path $tmp/nginx/scgi;
  client_max_body_size 64m;
  server {
    listen 127.0.0.1:$proxy_port;
    location /tools/structograms/ {
      proxy_pass http://127.0.0.1:$port/;
    }
  }
}
CONF
  "$nginx" -p "$tmp/nginx" -c "$tmp/nginx/nginx.conf" -e "$tmp/nginx/error.log" &
  pids+=($!)
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$proxy_port/tools/structograms/" && break
    sleep 0.1
  done
  urls+=("http://127.0.0.1:$proxy_port/tools/structograms/")
fi

node "$here/service_page_test.mjs" /usr/bin/chromium "$tmp" "$source_file" \
  "$tmp/svg/queue.c/queue_pop.svg" "$count" "${urls[@]}"
