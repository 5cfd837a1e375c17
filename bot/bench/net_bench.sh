#!/usr/bin/env bash
# TLS handshake time and loopback throughput of a 64 MiB download: the bot's
# HTTP client against curl, both on the same loopback peer in the same run.
#   bot/bench/net_bench.sh [build-dir] [--rsa]
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/release}"
key="${2:-}"
bench="$build/bench/tstd_net_bench"
peer="$root/bot/support/testdata/http_peer.py"
[ -x "$bench" ] || { echo "build $bench first (cmake --preset release && cmake --build build/release --target tstd_net_bench)"; exit 1; }

work="$(mktemp -d)"
trap 'exec 3>&-; wait 2>/dev/null; rm -rf "$work"' EXIT
python3 "$peer" certs "$work/certs" $key
mkdir -p "$work/files" "$work/records"
head -c $((64 << 20)) /dev/urandom > "$work/files/64m.bin"

# The peer ends when its standard input closes.
exec 3> >(python3 "$peer" serve --dir "$work/records" --tls "good=$work/certs/good.pem,$work/certs/good.key" \
  --files "$work/files" > "$work/ports")
for _ in $(seq 100); do [ -s "$work/ports" ] && break; sleep 0.1; done
read -r http tls < <(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["http"], d["tls"]["good"])' "$work/ports")
http_url="http://127.0.0.1:$http/file/64m.bin"
https_url="https://localhost:$tls/file/64m.bin"
echo "peer: http $http, https $tls; key ${key:-ec p-256}"

"$bench" --ca "$work/certs/ca.pem" --tls-port "$tls" --http-url "$http_url" --https-url "$https_url" \
  --out "$work" --handshakes 50 --downloads 3

# curl: connect and TLS times from its own timers, same peer, same file.
python3 - "$work/certs/ca.pem" "$tls" "$http_url" "$https_url" "$work/curl.bin" <<'PY'
import statistics, subprocess, sys
ca, port, http_url, https_url, out = sys.argv[1:]
def curl(url, *extra):
    r = subprocess.run(["curl", "-s", "-o", out, "--cacert", ca, "-w",
                        "%{time_namelookup} %{time_connect} %{time_appconnect} %{time_total} %{size_download}",
                        *extra, url], check=True, capture_output=True, text=True)
    return [float(x) for x in r.stdout.split()]
connect, handshake, ssl_total = [], [], []
for _ in range(50):
    look, conn, app, total, size = curl("https://localhost:%s/len/0" % port)
    connect.append(conn * 1000)
    handshake.append((app - conn) * 1000)
    ssl_total.append(app * 1000)
print("curl connect (lookup+TCP) median %.3f ms" % statistics.median(connect))
print("curl lookup+TCP+TLS median %.3f ms, TLS handshake alone %.3f ms" %
      (statistics.median(ssl_total), statistics.median(handshake)))
for url in (http_url, https_url):
    times, size = [], 0
    for _ in range(3):
        look, conn, app, total, size = curl(url)
        times.append(total * 1000)
    best = min(times)
    print("curl download %s: median %.1f ms, best %.1f ms, %.0f MiB/s at best" %
          (url, statistics.median(times), best, size / (1 << 20) / (best / 1000)))
PY
