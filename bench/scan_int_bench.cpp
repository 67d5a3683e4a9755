// The scanner, fed the input in blocks as the program feeds it, against the
// platform's fscanf("%d") on an in-memory stream: bytes per second, and how
// far the process's peak resident set rose during a benchmark's first run
// (the scanner keeps constant memory; fscanf keeps every digit). The peak
// only ever rises, so the scanner goes first and fscanf on digits last.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <sys/resource.h>

#include "scan_int.h"

namespace {

long peak_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Every input is made before any benchmark runs, so that the peak resident
// set grows only by what a reader itself takes.
// They are made in place: a temporary copy would raise the peak beforehand.
std::string filled(char filler, const char *tail)
{
    const std::size_t size = std::size_t{1} << 20;
    std::string s;
    s.reserve(size + std::strlen(tail));
    s.assign(size, filler);
    s += tail;
    return s;
}
struct inputs {
    std::string short_answer = "30\n";
    std::string blanks = filled(' ', "7\n");
    std::string digits = filled('9', "\n");
};
inputs &all()
{
    static inputs made;
    return made;
}

std::string &input(int which)
{
    switch (which) {
    case 0:
        return all().short_answer;
    case 1:
        return all().blanks;
    default:
        return all().digits;
    }
}

// Records the rise of the peak over a benchmark's first run, and its speed.
void report(benchmark::State &state, const char *name, long before, std::size_t size)
{
    static std::map<std::string, long> rise; // by benchmark, from its first run
    const auto first = rise.emplace(name + std::to_string(state.range(0)), peak_kib() - before).first;
    state.counters["peak_rise_KiB"] = static_cast<double>(first->second);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

void scanner(benchmark::State &state)
{
    const std::string &bytes = input(static_cast<int>(state.range(0)));
    constexpr std::size_t block = 65536; // the program's read size
    const long before = peak_kib();
    for (auto _ : state) {
        int_scan scan{};
        for (std::size_t at = 0; at < bytes.size() && scan.stage != int_scan::ended; at += block) {
            (void)scan_int(scan, bytes.data() + at, std::min(block, bytes.size() - at));
        }
        scan_end(scan);
        benchmark::DoNotOptimize(scan_value(scan));
    }
    report(state, "scanner", before, bytes.size());
}

void platform_fscanf(benchmark::State &state)
{
    std::string &bytes = input(static_cast<int>(state.range(0)));
    std::FILE *in = fmemopen(bytes.data(), bytes.size(), "r");
    if (in == nullptr) {
        state.SkipWithError("fmemopen failed");
        return;
    }
    const long before = peak_kib();
    for (auto _ : state) {
        std::rewind(in);
        int value = 0;
        (void)std::fscanf(in, "%d", &value); // NOLINT(cert-err34-c): the platform is what is measured
        benchmark::DoNotOptimize(value);
    }
    report(state, "fscanf", before, bytes.size());
    (void)std::fclose(in);
}

// 0: a short answer; 1: 1 MiB of blanks before a number; 2: 1 MiB of digits.
// The scanner runs first, before fscanf has raised the peak.
BENCHMARK(scanner)->ArgName("input")->DenseRange(0, 2);
BENCHMARK(platform_fscanf)->ArgName("input")->DenseRange(0, 2);

} // namespace

int main(int argc, char **argv)
{
    // Make the inputs, and let the benchmark library settle, before any peak
    // is taken.
    (void)all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
