#!/usr/bin/env bash
# What a burst of large SOAP requests costs the server in memory: starts
# `vons serve` on a free loopback port, sends N requests of a 6.4 MB body
# at once, and prints the server's resident memory at the start, its peak,
# and once idle again. The body (ifs and loops) is just under the size past
# which the engine draws a body as text without structure: the most memory
# one request can take.
#
#   bench/server/memory_burst.sh BUILD [N]
#
# The byte budget of the conversions is 64 MiB.
set -euo pipefail
build=$1
n=${2:-8}
dir=$(mktemp -d)
trap 'kill $pid 2>/dev/null || true; rm -rf "$dir"' EXIT

python3 - "$dir/request.xml" <<'PY'
import sys, html
parts, size, i = [], 0, 0
while size < 5_990_000:
    s = (f"if (a{i % 97} < b) {{ c{i % 13} = d + {i}; }} else {{ e(f, {i}); }}\n"
         "for (k = 0; k < n; k++) x[k] += y;\n")
    parts.append(s); size += len(s); i += 1
body = "".join(parts) + "return 0; }"
open(sys.argv[1], "w").write(
    '<?xml version="1.0"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV='
    '"http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body>'
    '<NS1:CtoVoNS xmlns:NS1="urn:QuorvimbleIntf-IQuorvimble"><s_in>'
    + html.escape(body, quote=False) +
    '</s_in></NS1:CtoVoNS></SOAP-ENV:Body></SOAP-ENV:Envelope>')
PY

"$build/cli/vons" serve --port 0 2> "$dir/log" &
pid=$!
for _ in $(seq 100); do
  grep -q '^serving' "$dir/log" && break
  sleep 0.1
done
url=$(sed -n 's/^serving \([^ ]*\).*/\1/p' "$dir/log")
rss() { awk -v k="$1" '$1 == k":" { print $2 / 1024 " MiB" }' /proc/$pid/status; }
echo "start: $(rss VmRSS)"
clients=()
for i in $(seq "$n"); do
  curl -s -o /dev/null -w '%{http_code} ' -H 'Content-Type: text/xml' \
    -H 'SOAPAction: "urn:QuorvimbleIntf-IQuorvimble#CtoVoNS"' \
    --data-binary @"$dir/request.xml" "$url" &
  clients+=($!)
done
wait "${clients[@]}"
echo
sleep 2
echo "peak: $(rss VmHWM)   idle: $(rss VmRSS)   ($n requests of $(stat -c %s "$dir/request.xml") bytes)"
