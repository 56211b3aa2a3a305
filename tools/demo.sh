#!/usr/bin/env bash
# Builds the Release plug-in, installs Tessorix.vst3 into ~/.vst3 and renders a short demo through
# the installed module with the bundled command-line host, playing the factory preset "Bright EP".
set -euo pipefail

case "${1-}" in
    -h|--help)
        cat <<'USAGE'
usage: bash tools/demo.sh

Installs the packages it needs (tools/setup.sh), builds the Release plug-in and the command-line
host in build/release, installs Tessorix.vst3 into ~/.vst3 (replacing an earlier one) and renders
tessorix-demo.wav here: 6 seconds of a short phrase on the factory preset "Bright EP", played
through the installed module. TESSORIX_JOBS sets the build's parallel jobs (default: all cores).

exit status: 0 installed and rendered; non-zero when a step failed (it says which).
USAGE
        exit 0 ;;
    "") ;;
    *) echo "demo.sh: unexpected argument \"$1\" (--help shows the usage)" >&2; exit 2 ;;
esac

cd "$(dirname "$0")/.."

bash tools/setup.sh

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTESSORIX_BUILD_TESTS=OFF -DTESSORIX_BUILD_BENCHMARKS=OFF
cmake --build build/release -j "${TESSORIX_JOBS:-$(nproc)}" --target Tessorix_VST3 tessorix-host

bundle="build/release/Tessorix_artefacts/Release/VST3/Tessorix.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Tessorix.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "installed $HOME/.vst3/Tessorix.vst3"

xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/release/tools/tessorix-host_artefacts/Release/tessorix-host render \
    "$HOME/.vst3/Tessorix.vst3" tessorix-demo.wav --seconds 6 --rate 48000 --block 512 \
    --state-xml "resources/Bright EP.prst"
