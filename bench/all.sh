#!/usr/bin/env bash
# Every figure of bench/ in one run, each with its goal: the interpreter
# against libvterm (bench/compare.sh), the painter on a real QPainter, the
# window under a 10 MB/s stream of host screens, start-up and memory.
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
cmake --build "$build" -j"$(nproc)" --target bench_painter_qt bench_stream_paint Korvid vxhost korvidctl ||
  exit 1

echo "== the VX+ interpreter against libvterm (bench/compare.sh)"
bash bench/compare.sh "$build" || { echo "all.sh: compare.sh failed" >&2; status=1; }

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
  else
    echo "$out" >&2
    status=1
  fi
done

echo
echo "== the window under a stream of full 45x132 screens at 10 MB/s over loopback"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_stream_paint" 10 5 2>/dev/null || status=1
echo "goal: all 10 MB/s taken, paints at most one per frame (about 60 per second), no long gaps"

echo
echo "== start-up and memory (bench/startup)"
bash bench/startup "$build" || status=1
exit "$status"
