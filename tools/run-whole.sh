#!/usr/bin/env bash
# Runs every test binary of a built tree whole: all its tests in one
# process, shuffled, several binaries at a time, each within its limit.
# State one test leaves behind for the next is state one level, map or
# window leaves for the next in the real programs.
# Usage: [SEED=n] [JOBS=n] tools/run-whole.sh [build folder] [name regex]
#   SEED    the shuffle's seed, 1..99999 (printed; a random one by default)
#   a failed binary is replayed with the line printed for it.
set -uo pipefail
cd "$(dirname "$0")/.."
tree=${1:-build/test}
only=${2:-}
list="$tree/test-binaries.txt"
[ -f "$list" ] || { echo "no $list: configure and build $tree first" >&2; exit 2; }
seed=${SEED:-$((RANDOM % 99999 + 1))}
jobs=${JOBS:-$(nproc)}

# GUI tests need a display; give them a virtual one when there is none.
if [ -z "${DISPLAY:-}" ] && [ -z "${DM_WHOLE_IN_XVFB:-}" ] && command -v xvfb-run >/dev/null; then
  DM_WHOLE_IN_XVFB=1 SEED=$seed JOBS=$jobs exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$tree" "$only"
fi

logs="$tree/whole"
rm -rf "$logs"
mkdir -p "$logs"
echo "== every test binary of $tree whole, shuffled with --gtest_random_seed=$seed ($jobs at a time)"

# One binary: its log, and a line "code seconds name folder binary" in the
# results file.
run_one() {
  local name=$1 dir=$2 bin=$3 limit=$4 began code
  began=$(date +%s)
  (cd "$dir" && timeout -k 10 "$limit" "$bin" --gtest_shuffle --gtest_random_seed="$seed" --gtest_color=no) \
    >"$logs/$name.log" 2>&1
  code=$?
  echo "$code $(($(date +%s) - began)) $name $dir $bin $limit" >>"$logs/results"
}

began=$(date +%s)
while IFS='|' read -r name dir bin limit; do
  [ -n "$name" ] || continue
  if [ -n "$only" ] && [[ ! "$name" =~ $only ]]; then continue; fi
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_one "$name" "$dir" "$bin" "$limit" &
done <"$list"
wait

total=0
failed=0
while read -r code secs name dir bin limit; do
  total=$((total + 1))
  [ "$code" = 0 ] && continue
  failed=$((failed + 1))
  case $code in
    124 | 137) why="did not end within ${limit} s" ;;
    *) why="exit code $code" ;;
  esac
  echo
  echo "-- $name: $why after ${secs} s; the end of $logs/$name.log:"
  grep -E '^\[  FAILED  \]' "$logs/$name.log" | sort -u | head -40
  tail -n 30 "$logs/$name.log"
  echo "   replay: (cd $dir && $bin --gtest_shuffle --gtest_random_seed=$seed)"
done < <(sort -k3 "$logs/results" 2>/dev/null)

echo
echo "== $total binaries whole in $(($(date +%s) - began)) s, $failed failed; seed $seed"
[ "$total" -gt 0 ] && [ "$failed" = 0 ]
