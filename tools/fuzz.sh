#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: [JOBS=n] tools/fuzz.sh [seconds-per-target] [target-name...]
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}; shift || true
tools/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j"${JOBS:-$(nproc)}"
mapfile -t entries < build/fuzz/fuzz-targets.txt
for e in "${entries[@]}"; do
  name=${e%%=*}; corpus=${e#*=}
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then continue; fi
  work=build/fuzz/corpus/$name; mkdir -p "$work" build/fuzz/crashes/$name
  echo "== $name for ${secs}s"
  build/fuzz/bin/$name -max_total_time="$secs" -artifact_prefix=build/fuzz/crashes/$name/ "$work" "$corpus"
done
