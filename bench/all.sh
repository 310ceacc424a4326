#!/usr/bin/env bash
# Every figure of bench/ in one run, each with its goal: the interpreter
# against libvterm (bench/compare.sh), the painter on a real QPainter, the
# window under a 10 MB/s stream of host screens, latency and the IPC link
# (bench/latency), start-up and memory. Last, each goal with "met" or
# "NOT MET".
#
#   bench/all.sh [BUILD_DIR]        (default build)
#
# Installs what is missing (scripts/deps), turns the benchmarks on in
# BUILD_DIR (-DKORVID_BUILD_BENCH=ON; the dev preset when it is new) and
# builds what it runs.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
status=0

bash scripts/deps || exit 1
bash scripts/configure dev "$build" -DKORVID_BUILD_BENCH=ON >/dev/null || exit 1
cmake --build "$build" -j"$(nproc)" --target bench_painter_qt bench_stream_paint bench_latency Korvid vxhost \
  korvidctl || exit 1

# The goals' verdicts, printed at the end in the order of the goals:
# verdict GOAL FIGURE CONDITION, the condition an awk expression ("1.2 < 2");
# without a figure the goal is NOT MET.
verdicts=()
verdict() {
  local result="NOT MET"
  if [ -n "$2" ] && awk "BEGIN { exit !($3) }"; then result=met; fi
  verdicts+=("$1"$'\t'"$(printf '%-7s %s: %s' "$result" "$1" "${2:-no figure}")")
}

echo "== the VX+ interpreter against libvterm (bench/compare.sh)"
compare=$(bash bench/compare.sh "$build") || { echo "all.sh: compare.sh failed" >&2; status=1; }
echo "$compare"
for size in 25x80 45x132; do
  ratio=$(grep "^$size: instructions ratio" <<<"$compare" | awk '{ print $4 }')
  verdict "4. instructions per $size screen, libvterm / VX+, at least 8" "${ratio:-}" "${ratio:-0} >= 8"
done

echo
echo "== painting a 45x132 page (text, a colour tag every 6 cells, frames) on a QImage with QPainter"
# Five repetitions: a machine shared with other work varies from one to the next.
# Three faces a desktop may give the screen; one that is not installed is
# left out (fonts-dejavu-core, fonts-noto-mono, fonts-liberation2 bring them).
for face in "DejaVu Sans Mono" "Noto Sans Mono" "Liberation Mono"; do
  if ! fc-list ":family=$face" family | grep -q .; then
    echo "$face: not installed, not measured"
    continue
  fi
  if out=$(QT_QPA_PLATFORM=offscreen "$build/bench/bench_painter_qt" --font="$face" --benchmark_filter='BM_QtPaint' \
    --benchmark_repetitions=5 2>&1); then
    echo "$out" | grep -E '^(screen font|Load Average|BM_.*_median)'
    echo "$out" | awk -v face="$face" '
      $1 == "BM_QtPaintFullPage45x132" { if (!n++ || $2 < wall) { wall = $2; cpu = $4 } }
      $1 == "BM_QtPaintFullPage45x132_median" { mwall = $2; mcpu = $4 }
      END { printf "%s full repaint: median %s ms (processor %s ms), fastest of %d %s ms (processor %s ms); goal under 2 ms\n",
            face, mwall, mcpu, n, wall, cpu }'
    cpu=$(echo "$out" | awk '$1 == "BM_QtPaintFullPage45x132_median" { print $4 }')
    verdict "2. full 45x132 repaint under 2 ms of processor time, $face" "${cpu:+$cpu ms}" "${cpu:-999} < 2"
  else
    echo "$out" >&2
    status=1
  fi
done

echo
echo "== the window under a stream of full 45x132 screens at 10 MB/s over loopback"
stream=$(QT_QPA_PLATFORM=offscreen "$build/bench/bench_stream_paint" 10 5 2>/dev/null) || status=1
echo "$stream"
echo "goal: all 10 MB/s taken, paints at most one per frame (about 60 per second), no long gaps"
gap=$(grep 'longest gap' <<<"$stream" | awk '{ for (i = 1; i < NF; i++) if ($i == "timer") print $(i + 1) }')
verdict "3c. the stream's longest event-loop gap under 50 ms" "${gap:+$gap ms}" "${gap:-999} < 50"

echo
echo "== latency and the IPC link (bench/latency)"
latency=$(bash bench/latency "$build") || status=1
echo "$latency"
# The figures of one line of bench_latency's: median and 99th percentile.
median() { grep -m1 "$1" <<<"$2" | sed -n 's/.*median \([0-9.]*\) ms.*/\1/p'; }
p99() { grep -m1 "$1" <<<"$2" | sed -n 's/.*99th percentile \([0-9.]*\) ms.*/\1/p'; }
idle=$(sed -n '/^-- idle/,/^-- while/p' <<<"$latency")
loaded=$(sed -n '/^-- while/,/^-- the IPC/p' <<<"$latency")
for when in idle loaded; do
  text=${!when}
  [ "$when" = idle ] && words=idle || words="under the stream"
  m=$(median '^key event' "$text")
  verdict "3a. key event to its byte on the socket under 1 ms, median $words" "${m:+$m ms (99th percentile $(p99 '^key event' "$text") ms)}" "${m:-999} < 1"
done
m=$(median '^host echo' "$idle")
verdict "3b. host echo to the painted frame within 16.7 ms, median idle" "${m:+$m ms (99th percentile $(p99 '^host echo' "$idle") ms)}" "${m:-999} <= 16.7"
p=$(p99 '^host echo' "$loaded")
verdict "3b. host echo to the painted frame under 50 ms, 99th percentile under the stream" "${p:+$p ms}" "${p:-999} < 50"
p=$(p99 'status, during the flood' "$latency")
verdict "2b. korvidctl status under 50 ms while a host floods read-backs, 99th percentile" "${p:+$p ms (median $(median 'status, during the flood' "$latency") ms)}" "${p:-999} < 50"

echo
echo "== start-up and memory (bench/startup)"
bash bench/startup "$build" || status=1

echo
echo "== the goals"
printf '%s\n' "${verdicts[@]}" | sort -s -t$'\t' -k1,1V | cut -f2
# Goal 1 takes 20 minutes or more: scripts/soak judges it on its own.
echo "see     1. resident memory grows under 2 MB over a soak's last two thirds: scripts/soak 20"
exit "$status"
