#!/usr/bin/env bash
# The peer comparison: the VX+ interpreter against libvterm on the same
# screens (bench/peer/Workload.cpp writes them as a VX+ and a VT stream), at
# 25x80 and 45x132, fed in 2,048-byte blocks. Prints, for each size, that
# both engines leave the same text, the instructions per screen of each
# counted with valgrind's callgrind (machine-independent) and their ratio,
# then screens per second of both measured side by side in one run; last,
# both ratios of each size against the goals.
#
#   bench/compare.sh [BUILD_DIR]        (default build)
# SCREENS (default 100) screens are counted; SECONDS_TIMED (default 2) timed.
#
# Installs what is missing (scripts/deps: libvterm-dev and valgrind), turns
# the benchmarks on in BUILD_DIR (-DKORVID_BUILD_BENCH=ON; the dev preset
# when it is new) and builds peer_compare.
set -euo pipefail

build=${1:-build}
case $build in /*) ;; *) build=$PWD/$build ;; esac
root=$(cd "$(dirname "$0")/.." && pwd)
prog=$build/bench/peer_compare
screens=${SCREENS:-100}
seconds=${SECONDS_TIMED:-2}
bash "$root/scripts/deps"
if ! bash "$root/scripts/configure" dev "$build" -DKORVID_BUILD_BENCH=ON >/dev/null ||
   ! cmake --build "$build" -j"$(nproc)" --target peer_compare; then
  echo "compare.sh: peer_compare could not be built in $build (it needs libvterm-dev and valgrind's" \
    "callgrind.h; scripts/deps installs both)" >&2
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
