#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test under a virtual
# X display (the GUI and clipboard tests need one). Fails when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
./scripts/build.sh

build_dir="${QUORVELIN_BUILD_DIR:-build}"
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$build_dir" --output-on-failure --parallel "${QUORVELIN_JOBS:-8}" --timeout 600
