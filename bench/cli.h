// What every benchmark program answers before it does anything else, so
// that asking it costs nothing (no archive written, no server started):
// --help and --version, each as the one argument.
#pragma once

#include <optional>

namespace bench {

// The exit code once --help (USAGE, then what MORE prints, on standard
// output) or --version (the program's name and the version) is answered;
// nothing for any other command line, which the program then runs.
std::optional<int> Answered(int argc, char** argv, const char* usage, void (*more)() = nullptr);

}  // namespace bench

// The main of a Google Benchmark program: BENCHMARK_MAIN() with --version,
// and a --help that names the program before Google Benchmark's options.
#define KORDAVO_BENCHMARK_MAIN(usage)                                                                  \
    int main(int argc, char** argv) {                                                                  \
        if (auto code = bench::Answered(argc, argv, usage, benchmark::PrintDefaultHelp)) return *code; \
        benchmark::Initialize(&argc, argv);                                                            \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;                              \
        benchmark::RunSpecifiedBenchmarks();                                                           \
        benchmark::Shutdown();                                                                         \
        return 0;                                                                                      \
    }
