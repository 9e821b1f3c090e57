#!/bin/bash
# The window's Load against ovlog's load of the same folder, side by side in one run:
#   - ovlog query --format tsv (load, keep rule, text filter, list, 1,000,000 rows of output);
#   - the workspace load alone: the same with a filter that matches nothing, so nothing but
#     the header is printed;
#   - bench_window: a new main window (offscreen), its first and second Load, the longest time
#     the status went without a new count, and the answer to a Cancel in the middle.
#
#   bench/bench_window.sh [BUILD] [FOLDER]
#
# BUILD defaults to build-rel, else build; FOLDER to a 1,000,000-message folder of ten
# computers that gen_logs.py writes once into $TMPDIR. Three rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-}
if [ -z "$build" ]; then
  for b in build-rel build; do
    [ -x "$b/bench/bench_window" ] && { build=$b; break; }
  done
fi
[ -x "$build/bench/bench_window" ] || { echo "no bench_window: build it first" >&2; exit 2; }
folder=${2:-${TMPDIR:-/tmp}/ovbench-window-1m}
if [ ! -d "$folder" ]; then
  python3 bench/gen_logs.py --out "$folder" --computers 10 --months 4 --lines 1000000
fi
ovlog=$build/src/analyser/cli/ovlog
seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }'
}
export QT_QPA_PLATFORM=offscreen
for round in 1 2 3; do
  echo "round $round"
  printf '%-12s %7.3f s\n' "ovlog tsv" "$(seconds "$ovlog" query --folder "$folder" \
    --format tsv --max 100000000)"
  printf '%-12s %7.3f s\n' "ovlog load" "$(seconds "$ovlog" query --folder "$folder" \
    --format tsv --max 100000000 --filter 'no such text')"
  "$build/bench/bench_window" "$folder" 2>/dev/null
done
