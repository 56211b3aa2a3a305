#!/usr/bin/env bash
# Builds Tessorix and runs every test: the main build (module, host tool, tests, benchmarks), the
# engine tests under AddressSanitizer, the threaded tests under ThreadSanitizer, and last the
# README's commands on the main build.
set -euo pipefail

case "${1-}" in
    -h|--help)
        cat <<'USAGE'
usage: bash tools/test.sh

Installs the packages it needs (tools/setup.sh), builds everything in build/test (RelWithDebInfo)
and runs every test under xvfb-run; builds build/asan and runs the engine, voice, state, editor
and online tests under AddressSanitizer and UndefinedBehaviorSanitizer; builds build/tsan and runs
the threaded tests (suites named ...Threads) and the online tests under ThreadSanitizer; then runs
every README command in a fresh copy of the tree (tools/check-readme.sh). TESSORIX_JOBS sets the
parallel jobs (default: all cores). CI (.ci/run) runs this command.

exit status: 0 everything passed; non-zero otherwise.
USAGE
        exit 0 ;;
    "") ;;
    *) echo "test.sh: unexpected argument \"$1\" (--help shows the usage)" >&2; exit 2 ;;
esac

cd "$(dirname "$0")/.."

bash tools/setup.sh

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
jobs="${TESSORIX_JOBS:-$(nproc)}"

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSORIX_TEST_HOOKS=ON
cmake --build build/test -j "$jobs"

export NO_PROXY=127.0.0.1,localhost
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 900

# The engine, voice and state tests, every editor test, every online test and the editor opened and
# closed in a real window through the host tool once more under AddressSanitizer and
# UndefinedBehaviorSanitizer.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSORIX_SANITIZE=ON -DTESSORIX_BUILD_BENCHMARKS=OFF
cmake --build build/asan -j "$jobs" --target tessorix_tests tessorix_editor_tests tessorix_online_tests tessorix_host_tests
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 900 \
        -R '^(StereoDelayTest|DattorroPlateTest|LiquidRubberTest|EngineBlockTest|EngineFuzzTest|StateDocument|StateMigration|ProcessorState|ProcessorStateFuzz|PresetListThreads|ProcessorThreads|TableHandOver[A-Za-z]*|Voice[A-Za-z]*|Cases/Voice[A-Za-z]*)\.|^editor\.|^online\.|^host\.EditorWindow\.'

# The tests that share objects between threads once more under ThreadSanitizer: every test suite
# whose name ends in "Threads" (ProcessorThreads drives one processor from the host, automation,
# message and audio threads at once). Name a new threaded suite that way to run it here, and add
# its test program to tsan_targets when it is not in tessorix_tests (a test prefix such as
# "editor." may come before the suite name). The online tests all run there too: every request,
# retry wait and cancellation of theirs crosses threads.
tsan_targets=(tessorix_tests tessorix_online_tests)
tsan_tests='(^|\.)[A-Za-z]*Threads\.|^online\.'
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSORIX_TSAN=ON -DTESSORIX_BUILD_BENCHMARKS=OFF
cmake --build build/tsan -j "$jobs" --target "${tsan_targets[@]}"
TSAN_OPTIONS="second_deadlock_stack=1" \
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 900 -R "$tsan_tests"

# Every command the README shows, as a new user runs them, reusing build/test.
bash tools/check-readme.sh
