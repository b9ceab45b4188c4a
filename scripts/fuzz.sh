#!/usr/bin/env bash
# Builds the libFuzzer target for the state, preset and clipboard readers with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer into build-fuzz/, and
# runs it for five minutes on a corpus in build-fuzz/fuzz-corpus (seeded with
# a sound state, preset and clipboard text on the first run). Extra arguments
# go to libFuzzer, e.g. -max_total_time=60 or -jobs=4. Crashing inputs are
# written to the current folder as crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
build_dir="${QUORVELIN_FUZZ_BUILD_DIR:-build-fuzz}"

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVELIN_FUZZ=ON -DQUORVELIN_SANITIZER=address \
    -DQUORVELIN_BUILD_TESTS=OFF -DQUORVELIN_BUILD_BENCHMARKS=OFF -DQUORVELIN_BUILD_TOOLS=OFF > /dev/null
cmake --build "$build_dir" --parallel "${QUORVELIN_JOBS:-8}" --target quorvelin_state_fuzzer

corpus="$build_dir/fuzz-corpus"
mkdir -p "$corpus"

QUORVELIN_FUZZ_SEEDS="$corpus" "$build_dir/tools/fuzz/quorvelin_state_fuzzer" "$corpus" \
    -dict=tools/fuzz/settings.dict -max_len=16384 -timeout=10 -rss_limit_mb=4096 \
    -max_total_time=300 -print_final_stats=1 "$@"
