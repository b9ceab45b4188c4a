#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the editor's tests with leak checking: the editor's own
# unit tests, and the built module's editor opened by the VST3 host in real
# windows (scale and resizing, screenshots, knob gestures and automation, a
# hundred openings while audio runs, the plug-in destroyed with its editor
# open and while its images are rendered again after a brightness change), and
# the host program's screenshot command. The host tests start an X
# server of their own. Fails on any sanitizer report, a leak included.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${QUORVELIN_BUILD_DIR:-build-asan}"
QUORVELIN_BUILD_DIR="$build_dir" QUORVELIN_CMAKE_ARGS="-DQUORVELIN_SANITIZER=address ${QUORVELIN_CMAKE_ARGS:-}" \
    ./scripts/build.sh quorvelin_tests quorvelin_host_tests quorvelin-host

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
# A report of undefined behaviour stops the program (the build does not recover
# from one); its stack shows where.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export XDG_DATA_HOME="$(pwd)/$build_dir/test-data-home"
mkdir -p "$XDG_DATA_HOME"

# The test command runs every unit test in this build itself and sets
# QUORVELIN_ASAN_SKIP_UNIT=1, so that these run once.
if [ "${QUORVELIN_ASAN_SKIP_UNIT:-0}" != "1" ]; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "$build_dir/tests/quorvelin_tests" --gtest_filter='Editor*'
fi
"$build_dir/tests/quorvelin_host_tests" --gtest_filter='EditorHost*:HostProgram.Screenshot*'
