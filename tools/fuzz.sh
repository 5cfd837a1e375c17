#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: [JOBS=n] tools/fuzz.sh [seconds-per-target] [target-name...]
#        tools/fuzz.sh --build     (only builds the targets; CI runs this)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset fuzz >/dev/null
# Only the fuzz binaries and what they link, not the whole tree.
cmake --build build/fuzz --target fuzz_targets -j"${JOBS:-$(nproc)}"
if [ "${1:-}" = "--build" ]; then exit 0; fi
secs=${1:-60}; shift || true
mapfile -t entries < build/fuzz/fuzz-targets.txt
for e in "${entries[@]}"; do
  [ -n "$e" ] || continue
  name=${e%%=*}; corpus=${e#*=}
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then continue; fi
  work=build/fuzz/corpus/$name; mkdir -p "$work" build/fuzz/crashes/$name
  echo "== $name for ${secs}s"
  build/fuzz/bin/$name -max_total_time="$secs" -artifact_prefix=build/fuzz/crashes/$name/ "$work" "$corpus"
done
