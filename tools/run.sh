#!/usr/bin/env bash
# Builds the release configuration and starts the system the way a player
# does: through the launcher, which starts the browser.
#
# The browser's built-in master, list and report addresses are placeholders
# in documentation ranges that a real neighbour on these machines may use,
# so the system starts in a network namespace holding only loopback (the
# display is still reached through its socket file). DM_REAL_NETWORK=1 starts
# it on the machine's own network instead, for a build with real endpoints.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build build/release -j"$(nproc)"
dist=build/release/dist
prog=""
if [ -x "$dist/Dunmark" ]; then
  prog="$dist/Dunmark"
elif [ -x "$dist/VTR" ]; then
  prog="$dist/VTR"
else
  echo "built into $dist"
  exit 0
fi
if [ "${DM_REAL_NETWORK:-0}" = "1" ]; then
  exec "$prog" "$@"
fi
ns=(unshare --net)
[ "$(id -u)" -ne 0 ] && ns+=(--map-root-user)
exec "${ns[@]}" sh -c 'ip link set lo up && exec "$@"' sh "$prog" "$@"
