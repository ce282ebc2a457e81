#!/usr/bin/env bash
# What clients that read their answers slowly cost the server in memory:
# starts `vons serve` on a free loopback port, has N clients (default 40)
# each ask the JSON API for an answer of about 15 MiB and read 1.5 MiB of
# it every 8 s (from a small receive buffer, so that the server's writes
# wait, but never longer than its write limit), and prints the server's
# resident memory at the start, its peak, and the answers' statuses. An
# answer waiting for its reader is counted against the byte budget
# (64 MiB), so the peak stays near it; clients that find the budget taken
# for longer than 30 s are told 503.
#
#   bench/server/slow_readers.sh BUILD [N] [SECONDS]
#
# SECONDS (default 60) is how long the clients read before they close.
set -euo pipefail
build=$1
n=${2:-40}
seconds=${3:-60}
dir=$(mktemp -d)
trap 'kill $pid 2>/dev/null || true; rm -rf "$dir"' EXIT

"$build/cli/vons" serve --port 0 2> "$dir/log" &
pid=$!
for _ in $(seq 100); do
  grep -q '^serving' "$dir/log" && break
  sleep 0.1
done
port=$(sed -n 's/^serving http:\/\/[^:]*:\([0-9]*\).*/\1/p' "$dir/log")
rss() { awk -v k="$1" '$1 == k":" { print $2 / 1024 " MiB" }' /proc/$pid/status; }
echo "start: $(rss VmRSS)"

python3 - "$port" "$n" "$seconds" <<'PY'
import json, socket, sys, threading, time
port, n, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
# 20,000 small functions at the default width: about 15 MiB of answer.
source = "".join(f"int f{i}(int x) {{ if (x > {i}) return x; return {i}; }}\n"
                 for i in range(20000))
body = json.dumps({"source": source}).encode()
head = (f"POST /api/v1/convert HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        f"Content-Type: application/json\r\nContent-Length: {len(body)}\r\n\r\n"
        ).encode()
got = [0] * n
status = [b"?"] * n
def client(k):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
    s.connect(("127.0.0.1", port))
    s.sendall(head + body)
    end = time.time() + seconds
    while time.time() < end:
        want = 3 << 19  # 1.5 MiB
        while want > 0:
            chunk = s.recv(min(want, 65536))
            if not chunk:
                break
            if got[k] == 0:
                status[k] = chunk.split(b" ")[1]
            got[k] += len(chunk)
            want -= len(chunk)
        if want > 0:
            break
        time.sleep(8)
    s.close()
threads = [threading.Thread(target=client, args=(k,)) for k in range(n)]
for t in threads: t.start()
for t in threads: t.join()
counts = {}
for st in status:
    counts[st.decode()] = counts.get(st.decode(), 0) + 1
print(f"{n} clients read {sum(got) / 2**20:.1f} MiB in {seconds:.0f} s; "
      f"statuses: {counts}")
PY
echo "peak: $(rss VmHWM)   now: $(rss VmRSS)   (byte budget: 64 MiB)"
