#!/usr/bin/env bash
# Capture throughput against `cat` on the same executables, side by side in
# one run.  With a directory argument that corpus is used; otherwise about
# 256 MB of executables are generated in a temporary directory.  Also times
# a file with a 50 MB run of one byte value against reading it.
#
#   bench/capture_vs_cat.sh [CORPUS_DIR]
#
# Targets: capture / cat throughput of 0.80 or more on the corpus; capture
# time / cat time of 2.0 or less on the 50 MB run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVEX_TESTS=OFF \
  -DRAVEX_BENCH=ON >/dev/null
cmake --build "$build" --target bench_capture >/dev/null
exec "$build/bench_capture" "$@"
