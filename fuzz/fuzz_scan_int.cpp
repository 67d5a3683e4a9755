// libFuzzer target for the scanner. An input is read with FuzzedDataProvider:
// its last byte says how many cuts (0 to 16) the rest is cut at, the four
// bytes before it each give a cut (little-endian, anywhere in the rest), and
// what is left is the bytes that are scanned. The outcome must not depend on
// the cuts, the scanner must keep its promises, and the outcome is checked
// against the platform's "%d" where that is defined and against saturation
// where it is not (platform_scanf.h).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "platform_scanf.h"
#include "scan_pieces.h"

namespace {

void check(bool same, const char *what, long long got, long long want)
{
    if (!same) {
        (void)std::fprintf(stderr, "mismatch in %s: got %lld, want %lld\n", what, got, want);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<std::size_t> cuts(input.ConsumeIntegralInRange<std::size_t>(0, 16));
    std::generate(cuts.begin(), cuts.end(), [&] { return input.ConsumeIntegral<std::uint32_t>(); });
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    std::transform(cuts.begin(), cuts.end(), cuts.begin(),
                   [&](std::size_t at) { return at % (bytes.size() + 1); });
    std::sort(cuts.begin(), cuts.end());

    const pieces_outcome whole = scan_pieces(bytes, {});
    const pieces_outcome cut = scan_pieces(bytes, cuts);
    for (const auto *o : {&whole, &cut}) {
        if (o->broken != nullptr) {
            (void)std::fprintf(stderr, "the scanner %s\n", o->broken);
            std::abort();
        }
    }
    check(cut.has_digits == whole.has_digits, "digits found, in pieces", cut.has_digits ? 1 : 0,
          whole.has_digits ? 1 : 0);
    check(cut.value == whole.value, "value, in pieces", cut.value, whole.value);
    check(cut.taken == whole.taken, "bytes taken, in pieces", static_cast<long long>(cut.taken),
          static_cast<long long>(whole.taken));

    const platform_answer p = platform_scan(bytes);
    check(whole.has_digits == p.has_digits, "digits found", whole.has_digits ? 1 : 0, p.has_digits ? 1 : 0);
    check(whole.value == p.value, p.defined ? "value" : "saturated value", whole.value, p.value);
    check(static_cast<long>(whole.taken) == p.taken, "bytes taken", static_cast<long long>(whole.taken),
          p.taken);
    return 0;
}
