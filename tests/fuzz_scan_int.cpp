// libFuzzer target for the scanner. An input is a count byte k, then k
// bytes that give the places where the rest is cut into pieces, then the
// rest: the bytes that are scanned. The outcome must not depend on the
// cuts, and it is checked against the platform's "%d" where that is
// defined and against saturation where it is not (platform_scanf.h).
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform_scanf.h"
#include "scan_int.h"

namespace {

[[noreturn]] void mismatch(const char *what, long long got, long long want)
{
    (void)std::fprintf(stderr, "mismatch in %s: got %lld, want %lld\n", what, got, want);
    std::abort();
}

void check(bool same, const char *what, long long got, long long want)
{
    if (!same) {
        mismatch(what, got, want);
    }
}

struct outcome {
    int_scan scan;
    std::size_t taken;
};

// Scans `bytes` in pieces that end at `cuts` (ascending), then ends the input.
outcome scan_pieces(const std::string &bytes, const std::vector<std::size_t> &cuts)
{
    int_scan scan{};
    std::size_t taken = 0;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : bytes.size();
        const bool was_ended = scan.stage == int_scan::ended;
        const std::size_t took = scan_int(scan, bytes.data() + from, to - from);
        check(!was_ended || took == 0, "bytes taken after the end", static_cast<long long>(took), 0);
        check(took == to - from || scan.stage == int_scan::ended, "bytes left without ending",
              static_cast<long long>(took), static_cast<long long>(to - from));
        taken += took;
        from = to;
    }
    scan_end(scan);
    return {scan, taken};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t count = data[0];
    if (size < 1 + count) {
        return 0;
    }
    const std::string bytes(reinterpret_cast<const char *>(data) + 1 + count, size - 1 - count);
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < count; ++i) {
        cuts.push_back(data[1 + i] % (bytes.size() + 1));
    }
    std::sort(cuts.begin(), cuts.end());

    const outcome whole = scan_pieces(bytes, {});
    const outcome cut = scan_pieces(bytes, cuts);
    check(cut.scan.number == whole.scan.number, "number found, in pieces", cut.scan.number ? 1 : 0,
          whole.scan.number ? 1 : 0);
    check(scan_value(cut.scan) == scan_value(whole.scan), "value, in pieces", scan_value(cut.scan),
          scan_value(whole.scan));
    check(cut.taken == whole.taken, "bytes taken, in pieces", static_cast<long long>(cut.taken),
          static_cast<long long>(whole.taken));

    const platform_answer p = platform_scan(bytes);
    check(whole.scan.number == p.number, "number found", whole.scan.number ? 1 : 0, p.number ? 1 : 0);
    check(scan_value(whole.scan) == p.value, p.defined ? "value" : "saturated value", scan_value(whole.scan),
          p.value);
    check(static_cast<long>(whole.taken) == p.taken, "bytes taken", static_cast<long long>(whole.taken),
          p.taken);
    return 0;
}
