// Linked into every benchmark program: names the build configuration in the run's context
// ("tessorix_build_type"), so that figures from an -O2 or -O0 build are not read as the
// shipped plug-in's (a Release build).

#include <benchmark/benchmark.h>

namespace
{
    [[maybe_unused]] const bool buildTypeNoted = []
    {
        benchmark::AddCustomContext ("tessorix_build_type", TESSORIX_BENCH_BUILD_TYPE);
        return true;
    }();
}
