#!/usr/bin/env bash
# Builds the test configuration (sanitizers on) and runs every test.
# Usage: tools/test.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset test >/dev/null
cmake --build build/test -j"$(nproc)"
jobs=$(nproc)
# GUI tests need a display; give them a virtual one when there is none.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build/test --output-on-failure -j"$jobs" "$@"
fi
exec ctest --test-dir build/test --output-on-failure -j"$jobs" "$@"
