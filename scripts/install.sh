#!/usr/bin/env bash
# Sets up the machine, builds the plug-in and installs Quorvelin.vst3 into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
./scripts/build.sh Quorvelin_VST3

bundle="${QUORVELIN_BUILD_DIR:-build}/Quorvelin_artefacts/${QUORVELIN_BUILD_TYPE:-Release}/VST3/Quorvelin.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Quorvelin.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Quorvelin.vst3"
