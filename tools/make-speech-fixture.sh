#!/usr/bin/env bash
# Re-creates tests/fixtures/speech.wav, the spoken test phrase used by the
# sound tests (espeak-ng and sox from Debian; deterministic for one version).
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
espeak-ng -v en -s 150 -w "$tmp/raw.wav" "Attention please. Stand back from the platform edge. The next train will not stop here."
sox "$tmp/raw.wav" -r 22050 -c 1 -b 16 tests/fixtures/speech.wav
