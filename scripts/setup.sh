#!/usr/bin/env bash
# Installs every system package the build, the tests and the tools need, on
# Debian 12. Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build ccache pkg-config git clang clang-format libclang-rt-14-dev
    # the framework and the libraries it links on Linux
    juce-modules-source juce-tools
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libcurl4-openssl-dev libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libgl-dev
    # the host's screenshots and real pointer input (X test extension)
    libxtst-dev
    # fonts embedded in the plug-in, and the system sans-serif that the framework
    # falls back to for text that names no typeface (the reference pictures show it)
    fonts-open-sans fonts-dejavu-core
    # vectorised double-precision exp, log and tan for the chain's per-sample stages
    libsleef-dev
    # tests and benchmarks
    libgtest-dev googletest libbenchmark-dev
    xvfb xauth xclip espeak-ng sox
    # where the chain's time goes, for the benchmarks' profiles
    linux-perf valgrind
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
