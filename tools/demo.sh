#!/usr/bin/env bash
# Builds the Release plug-in, installs Tessorix.vst3 into ~/.vst3 and renders a short demo through
# the installed module with the bundled command-line host, playing the factory preset "Bright EP".
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTESSORIX_BUILD_TESTS=OFF -DTESSORIX_BUILD_BENCHMARKS=OFF
cmake --build build/release -j "$(nproc)" --target Tessorix_VST3 tessorix-host

bundle="build/release/Tessorix_artefacts/Release/VST3/Tessorix.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Tessorix.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "installed $HOME/.vst3/Tessorix.vst3"

xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/release/tools/tessorix-host_artefacts/Release/tessorix-host render \
    "$HOME/.vst3/Tessorix.vst3" tessorix-demo.wav --seconds 6 --rate 48000 --block 512 \
    --state-xml "resources/Bright EP.prst"
