#!/usr/bin/env bash
# Counts the product includes that point from a lower layer of a deliverable to a
# higher one, per pair of layers; fails when there is any.
# Usage: tools/check-layers.sh [client|bot]...   (no argument: both)
set -euo pipefail
cd "${DM_ROOT:-$(dirname "$0")/..}"

count_tree() {
  local root=$1
  shift
  local -A rank=()
  local i=0
  for l in "$@"; do
    rank[$l]=$i
    i=$((i + 1))
  done
  local total=0
  local -A pair=()
  while IFS= read -r f; do
    local rel=${f#"$root"/}
    local from=${rel%%/*}
    [ -n "${rank[$from]+x}" ] || continue
    while IFS= read -r inc; do
      local to=${inc%%/*}
      [ -n "${rank[$to]+x}" ] || continue
      if [ "${rank[$to]}" -gt "${rank[$from]}" ]; then
        pair["$from->$to"]=$((${pair["$from->$to"]:-0} + 1))
        total=$((total + 1))
      fi
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/p' "$f")
  done < <(git ls-files "$root" | grep -E '\.(cpp|h)$' |
    grep -vE '(^|/)(tests|bench|fuzz|testing)/|_(test|fuzz|bench)\.(cpp|h)$|fuzz_')
  for k in "${!pair[@]}"; do echo "  $root: $k ${pair[$k]}"; done | sort
  echo "$root: $total upward includes"
  [ "$total" -eq 0 ]
}

# Each deliverable's layers, lowest first.
check() {
  case $1 in
    client) count_tree client core hud prediction extensions ;;
    bot) count_tree bot support engine console graph behaviour server ;;
    *)
      echo "unknown deliverable: $1 (client or bot)" >&2
      return 2
      ;;
  esac
}

[ $# -gt 0 ] || set -- client bot
ok=0
for d in "$@"; do check "$d" || ok=1; done
exit $ok
