#!/usr/bin/env bash
# Builds and tests both trees. The test tree (sanitizers on): every test under
# CTest, one process each, then every test binary whole and shuffled
# (tools/run-whole.sh, with its seed printed). The release tree with its
# tests, as it ships (no benchmarks): every test under CTest.
# Usage: [TREES="test reltest"] [SEED=n] [JOBS=n] tools/test.sh [ctest arguments...]
set -uo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh || exit 1
jobs=${JOBS:-$(nproc)}
trees=${TREES:-test reltest}
failed=()
began=$SECONDS

# GUI tests need a display; give them a virtual one when there is none.
ctest_in() {
  local dir=$1
  shift
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$dir" --output-on-failure -j"$jobs" "$@"
  else
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" "$@"
  fi
}

step() {
  local what=$1 at=$SECONDS
  shift
  echo "== $what"
  if "$@"; then
    echo "== $what: passed in $((SECONDS - at)) s"
  else
    echo "== $what: FAILED after $((SECONDS - at)) s"
    failed+=("$what")
    return 1
  fi
}

for tree in $trees; do
  dir=build/$tree
  if ! step "$tree: configure and build" bash -c "cmake --preset $tree >/dev/null && cmake --build $dir -j$jobs"; then
    continue
  fi
  step "$tree: every test in a process of its own" ctest_in "$dir" "$@"
  if [ "$tree" = test ]; then
    step "$tree: every test binary whole and shuffled" env JOBS="$jobs" tools/run-whole.sh "$dir"
  fi
done

echo "== all in $((SECONDS - began)) s"
if [ ${#failed[@]} -gt 0 ]; then
  printf '== failed: %s\n' "${failed[@]}"
  exit 1
fi
