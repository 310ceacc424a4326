#!/usr/bin/env bash
# The peer comparison: the VX+ interpreter against libvterm on the same
# screens (bench/peer/Workload.cpp writes them as a VX+ and a VT stream), at
# 25x80 and 45x132, fed in 2,048-byte blocks. Prints, for each size, that
# both engines leave the same text, the instructions per screen of each
# counted with valgrind's callgrind (machine-independent) and their ratio,
# then screens per second of both measured side by side in one run; last,
# both ratios of each size against the goals.
#
#   bench/compare.sh [BUILD_DIR]        (default build; needs peer_compare,
#                                        which libvterm-dev and valgrind enable)
# SCREENS (default 100) screens are counted; SECONDS (default 2) timed.
set -euo pipefail

build=${1:-build}
prog=$build/bench/peer_compare
screens=${SCREENS:-100}
seconds=${SECONDS_TIMED:-2}
if [ ! -x "$prog" ]; then
  echo "compare.sh: $prog not built (scripts/deps installs libvterm-dev and valgrind; then build)" >&2
  exit 1
fi
if ! command -v valgrind >/dev/null; then
  echo "compare.sh: valgrind is missing" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions per screen of one engine (vx, vx --headless, vt).
per_screen() {
  local out="$work/callgrind.out"
  rm -f "$out"
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" \
    "$prog" count "$@" >/dev/null 2>"$work/valgrind.log" || {
    cat "$work/valgrind.log" >&2
    return 1
  }
  local ir
  ir=$(awk '/^totals:/ { print $2; exit }' "$out")
  echo $(( ir / screens ))
}

summary=""
for size in 25x80 45x132; do
  echo "== $size, $screens screens in 2,048-byte blocks"
  "$prog" check "$size"
  vx=$(per_screen vx "$size" "$screens")
  vxh=$(per_screen vx "$size" "$screens" --headless)
  vt=$(per_screen vt "$size" "$screens")
  awk -v vx="$vx" -v vxh="$vxh" -v vt="$vt" 'BEGIN {
    printf "instructions per screen: VX+ %d (headless %d)  libvterm %d  ratio %.2f (headless %.2f)\n",
           vx, vxh, vt, vt / vx, vt / vxh
  }'
  speed=$("$prog" speed "$size" "$seconds")
  echo "$speed"
  summary+=$(awk -v size="$size" -v vx="$vx" -v vt="$vt" -v speed="$speed" 'BEGIN {
    n = split(speed, f, " "); s = f[n]; i = vt / vx
    printf "%s: instructions ratio %.2f (%s), screens/s ratio %.2f (%s)\n", size,
           i, (i >= 5 ? "met" : "NOT MET"), s, (s >= 3 ? "met" : "NOT MET")
  }')$'\n'
done
echo "== goals: instructions ratio >= 5, screens/s ratio >= 3"
printf '%s' "$summary"
