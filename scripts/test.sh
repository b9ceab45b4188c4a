#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test under a virtual
# X display (the GUI and clipboard tests need one), builds the clang fuzzing
# configuration and runs the fuzzer briefly from its committed seeds, runs the
# unit tests again in a ThreadSanitizer build, and once more in an
# AddressSanitizer and UndefinedBehaviorSanitizer build together with the two
# sanitizer scripts' state and editor tests. Fails when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
# Formatting and the include layers are checked before anything is built.
./scripts/check-sources.sh
./scripts/build.sh

build_dir="${QUORVELIN_BUILD_DIR:-build}"
jobs="${QUORVELIN_JOBS:-8}"

xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 600

if [ "${QUORVELIN_SKIP_FUZZ:-0}" != "1" ]; then
    # The fuzzing build is clang's (whose warnings differ from GCC's); it must
    # keep building, and the readers must survive a short fixed run.
    ./scripts/fuzz.sh --check
fi

if [ "${QUORVELIN_SKIP_TSAN:-0}" != "1" ]; then
    # Data races between the audio thread and the others are checked on every run.
    QUORVELIN_BUILD_DIR=build-tsan \
    QUORVELIN_CMAKE_ARGS="-DQUORVELIN_SANITIZER=thread -DQUORVELIN_BUILD_BENCHMARKS=OFF" \
        ./scripts/build.sh quorvelin_tests
    # The sample-by-sample comparisons of the block-wise chain with the per-sample
    # one are arithmetic on one thread and run in the normal build; under the
    # sanitizer they would take longer than every other test together.
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        xvfb-run -a -s "-screen 0 1920x1080x24" ./build-tsan/tests/quorvelin_tests --gtest_brief=1 \
        --gtest_filter='-RatesAndBlocks/SameSound.*'
fi

if [ "${QUORVELIN_SKIP_ASAN:-0}" != "1" ]; then
    # Memory faults, leaks and undefined behaviour. The two sanitizer scripts
    # build build-asan/ and run the state and editor tests through the built
    # module; every unit test (their own unit tests among them) then runs once
    # in that same build.
    QUORVELIN_BUILD_DIR=build-asan QUORVELIN_CMAKE_ARGS="-DQUORVELIN_BUILD_BENCHMARKS=OFF" QUORVELIN_ASAN_SKIP_UNIT=1 \
        ./scripts/asan-state-tests.sh
    QUORVELIN_BUILD_DIR=build-asan QUORVELIN_CMAKE_ARGS="-DQUORVELIN_BUILD_BENCHMARKS=OFF" QUORVELIN_ASAN_SKIP_UNIT=1 \
        ./scripts/asan-editor-tests.sh
    mkdir -p build-asan/test-data-home
    XDG_DATA_HOME="$(pwd)/build-asan/test-data-home" \
    ASAN_OPTIONS="abort_on_error=1:detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
        xvfb-run -a -s "-screen 0 1920x1080x24" ./build-asan/tests/quorvelin_tests --gtest_brief=1
fi
