#!/usr/bin/env bash
# Builds the libFuzzer target for the state, preset and clipboard readers with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer into build-fuzz/, and
# runs it for five minutes, starting from the committed seeds in
# tools/fuzz/seeds (a sound host state, preset and clipboard text, each behind
# the byte that picks the reader) and the corpus it has grown so far in
# build-fuzz/fuzz-corpus. Extra arguments go to libFuzzer, e.g.
# -max_total_time=60 or -jobs=4. Crashing inputs are written to the current
# folder as crash-*.
#
#   ./scripts/fuzz.sh --check [libFuzzer arguments]
#
# builds the same and runs a short, fixed number of executions from the seeds
# alone, with a fixed random seed; the test command runs this.
#
# To make the seeds again from the current processor (after a change of the
# state format): empty tools/fuzz/seeds but for its .gitattributes and run
#   QUORVELIN_FUZZ_SEEDS=tools/fuzz/seeds build-fuzz/tools/fuzz/quorvelin_state_fuzzer -runs=0
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
if [ "${1:-}" = "--check" ]; then
    check=1
    shift
fi

# Paths below the checkout are hashed relative to it, so separate checkouts share the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
build_dir="${QUORVELIN_FUZZ_BUILD_DIR:-build-fuzz}"

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVELIN_FUZZ=ON -DQUORVELIN_SANITIZER=address \
    -DQUORVELIN_BUILD_TESTS=OFF -DQUORVELIN_BUILD_BENCHMARKS=OFF -DQUORVELIN_BUILD_TOOLS=OFF > /dev/null
cmake --build "$build_dir" --parallel "${QUORVELIN_JOBS:-8}" --target quorvelin_state_fuzzer

fuzzer="$build_dir/tools/fuzz/quorvelin_state_fuzzer"
options=(-dict=tools/fuzz/settings.dict -max_len=16384 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1)

if [ "$check" = "1" ]; then
    # New inputs go to a scratch folder (the first one named), never into the committed seeds.
    scratch="$(mktemp -d)"
    trap 'rm -rf "$scratch"' EXIT
    "$fuzzer" "$scratch" tools/fuzz/seeds "${options[@]}" -runs=10000 -seed=1 "$@"
    exit 0
fi

corpus="$build_dir/fuzz-corpus"
mkdir -p "$corpus"
"$fuzzer" "$corpus" tools/fuzz/seeds "${options[@]}" -max_total_time=300 "$@"
