#!/usr/bin/env bash
# Builds and runs every benchmark program (bench/*.cpp). Extra arguments go to
# each program, e.g. --benchmark_filter=Convolver.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
./scripts/build.sh quorvelin_benchmarks

build_dir="${QUORVELIN_BUILD_DIR:-build}"
for program in "$build_dir"/bench/bench_*; do
    [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    "$program" "$@"
done
