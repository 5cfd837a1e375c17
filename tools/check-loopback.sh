#!/usr/bin/env bash
# Runs the tests under a system-call tracer in a network namespace of their
# own with loopback only, then fails when any connect or send named an
# address off the machine. Inside the namespace the tests' own guard steps
# aside, so the tracer sees what a test would really send.
# Usage: tools/check-loopback.sh [ctest arguments...]  (root, or a machine
# that lets users make namespaces; the test build must exist)
set -euo pipefail
cd "$(dirname "$0")/.."
command -v strace >/dev/null || { echo "strace is missing: tools/install-deps.sh" >&2; exit 2; }
[ -d build/test ] || { echo "no test build: cmake --preset test && cmake --build build/test" >&2; exit 2; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
map=()
[ "$(id -u)" -ne 0 ] && map=(--map-root-user)

# The leak checker cannot run under a tracer; leaks are the other test
# runs' business.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
run=(ctest --test-dir build/test -j"${JOBS:-6}" "$@")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
fi

# A PID namespace too: whatever a test leaves running (the tracer would wait
# for it) is listed and ended with the namespace.
inner='
  ip link set lo up || exit 2
  out=$1; shift
  strace -f -qq -s 0 --seccomp-bpf -e trace=connect,sendto,sendmsg,sendmmsg -e signal=none -o "$out/trace" \
    sh -c "\"\$@\"; echo \$? >\"$out/rc\"" sh "$@" >"$out/ctest.log" 2>&1 &
  tracer=$!
  while [ ! -s "$out/rc" ] && kill -0 "$tracer" 2>/dev/null; do sleep 1; done
  ps -eo pid=,args= | awk -v me=$$ -v t="$tracer" "\$1 != 1 && \$1 != me && \$1 != t && \$2 != \"sh\" && \$2 != \"ps\" && \$2 != \"awk\"" >"$out/left"
  # The tracer ignores the terminate signal and waits for every tracee:
  # the leftovers go first.
  awk "{print \$1}" "$out/left" | xargs -r kill -9 2>/dev/null
  wait "$tracer"
'
unshare --net --pid --fork --mount-proc "${map[@]}" sh -c "$inner" sh "$out" "${run[@]}" || true
[ -f "$out/trace" ] || { echo "the tests could not run traced in a namespace of their own" >&2; exit 2; }
tests=$(cat "$out/rc" 2>/dev/null || echo "unknown")
tail -n 3 "$out/ctest.log"

if [ -s "$out/left" ]; then
  echo "processes the tests left running (ended with the namespace):"
  sed 's/^/  /' "$out/left"
fi

# Every IPv4 and IPv6 address the traced calls named, counted.
grep -oE 'inet_addr\("[0-9.]+"\)|inet_pton\(AF_INET6, "[0-9a-fA-F:.]+"' "$out/trace" |
  sed -E 's/inet_addr\("([^"]+)"\)/\1/; s/inet_pton\(AF_INET6, "([^"]+)"/\1/' | sort | uniq -c >"$out/addresses"
echo "addresses named by connect and send calls:"
sed 's/^/  /' "$out/addresses"
off=$(awk '{print $2}' "$out/addresses" | grep -vE '^(127\.|::1$|::ffff:127\.|0\.0\.0\.0$|::$)' || true)
# A name server on port 53, even on loopback, forwards wherever it likes;
# the tests' own listen on ports of their own.
dns=$(grep -cE 'sin6?_port=htons\(53\)' "$out/trace" || true)
if [ "$dns" -gt 0 ]; then
  echo "SYSTEM NAME SERVER asked $dns times:"
  grep -nE 'sin6?_port=htons\(53\)' "$out/trace" | head -20
  exit 1
fi
if [ -n "$off" ]; then
  echo "OFF THE MACHINE:" $off
  grep -nE "$(echo "$off" | sed 's/\./\\./g' | paste -sd'|')" "$out/trace" | head -20
  exit 1
fi
echo "no connect or send left loopback (tests exit status $tests)"
