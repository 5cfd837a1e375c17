#!/usr/bin/env bash
# Builds the release configuration and starts the system the way a player
# does: through the launcher, which starts the browser.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build build/release -j"$(nproc)"
dist=build/release/dist
if [ -x "$dist/Dunmark" ]; then
  exec "$dist/Dunmark" "$@"
elif [ -x "$dist/VTR" ]; then
  exec "$dist/VTR" "$@"
fi
echo "built into $dist"
