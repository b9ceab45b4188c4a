#!/usr/bin/env bash
# Configures and builds the project into build/ (Release, Ninja, ccache).
# Extra arguments are passed to the build tool, e.g. a target name.
set -euo pipefail
cd "$(dirname "$0")/.."

# Paths below the checkout are hashed relative to it, so separate checkouts share the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"

build_dir="${QUORVELIN_BUILD_DIR:-build}"
build_type="${QUORVELIN_BUILD_TYPE:-Release}"
jobs="${QUORVELIN_JOBS:-8}"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" ${QUORVELIN_CMAKE_ARGS:-} > /dev/null
cmake --build "$build_dir" --parallel "$jobs" -- "$@"
