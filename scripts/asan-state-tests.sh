#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the state tests under a virtual X display: the
# processor's state, preset and clipboard tests, and the damaged host states
# given to the built module through the VST3 host (the framework wrapper's
# state trailer among them). Fails on any sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${QUORVELIN_BUILD_DIR:-build-asan}"
QUORVELIN_BUILD_DIR="$build_dir" QUORVELIN_CMAKE_ARGS="-DQUORVELIN_SANITIZER=address ${QUORVELIN_CMAKE_ARGS:-}" \
    ./scripts/build.sh quorvelin_tests quorvelin_host_tests

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
# A report of undefined behaviour stops the program (the build does not recover
# from one); its stack shows where.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export XDG_DATA_HOME="$(pwd)/$build_dir/test-data-home"
mkdir -p "$XDG_DATA_HOME"

# The test command runs every unit test in this build itself and sets
# QUORVELIN_ASAN_SKIP_UNIT=1, so that these run once.
if [ "${QUORVELIN_ASAN_SKIP_UNIT:-0}" != "1" ]; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "$build_dir/tests/quorvelin_tests" \
        --gtest_filter='State*:Preset*:InitPreset*:Clipboard*:SettingsReader*:PresetSignature*'
fi
xvfb-run -a -s "-screen 0 1920x1080x24" "$build_dir/tests/quorvelin_host_tests" \
    --gtest_filter='StateThroughModule*:Wrapper*'
