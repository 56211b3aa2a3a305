#!/usr/bin/env bash
# Builds Tessorix and runs every test: the main build (module, host tool, tests, benchmarks) and
# the sanitizer build of the engine tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
jobs="${TESSORIX_JOBS:-$(nproc)}"

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/test -j "$jobs"

export NO_PROXY=127.0.0.1,localhost
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 900

# The engine, voice and state tests and every editor test once more under AddressSanitizer and
# UndefinedBehaviorSanitizer.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSORIX_SANITIZE=ON -DTESSORIX_BUILD_BENCHMARKS=OFF
cmake --build build/asan -j "$jobs" --target tessorix_tests tessorix_editor_tests
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 900 \
        -R '^(StereoDelayTest|DattorroPlateTest|LiquidRubberTest|EngineBlockTest|EngineFuzzTest|StateDocument|StateMigration|ProcessorState|ProcessorStateFuzz|PresetListThreads|Voice[A-Za-z]*|Cases/Voice[A-Za-z]*)\.|^editor\.'
