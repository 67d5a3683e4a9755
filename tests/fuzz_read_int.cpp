// libFuzzer target: arbitrary bytes through the number reader, each result
// checked against the platform's "%d" where that is defined and against
// saturation where it is not.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform_scanf.h"
#include "read_int.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0) {
        return 0; // fmemopen takes no empty buffer
    }
    std::string bytes(reinterpret_cast<const char *>(data), size);
    std::FILE *in = fmemopen(bytes.data(), bytes.size(), "r");
    if (in == nullptr) {
        std::abort();
    }
    const auto [status, value] = read_int(in);
    const long consumed = std::ftell(in);
    const int next = std::getc(in);
    (void)std::fclose(in);

    check(status != read_status::error, "status", 1, 0);
    // The byte left unread is the one at the reported position.
    const int want_next = consumed < static_cast<long>(size)
                              ? static_cast<unsigned char>(bytes[static_cast<std::size_t>(consumed)])
                              : EOF;
    check(next == want_next, "next byte", next, want_next);

    // As a C string the input ends at its first NUL, which the reader also
    // stops at, being no digit and no white space.
    const char *text = bytes.c_str();
    int scanned = 0;
    int count = -1;
    const int converted = std::sscanf(text, "%d%n", &scanned, &count); // NOLINT(cert-err34-c)
    if (converted != 1) {
        check(status == read_status::none, "status", 0, 1);
        check(value == 0, "value without a number", value, 0);
        const long want = platform_consumed(bytes);
        check(consumed == want, "consumed", consumed, want);
        return 0;
    }
    check(status == read_status::number, "status", 0, 1);
    errno = 0;
    char *end = nullptr;
    const long long wide = std::strtoll(text, &end, 10);
    check(end - text == count, "oracles' lengths", end - text, count);
    check(consumed == count, "consumed", consumed, count);
    if (errno == ERANGE || wide > INT_MAX || wide < INT_MIN) {
        const int saturated = wide < 0 ? INT_MIN : INT_MAX;
        check(value == saturated, "saturated value", value, saturated);
    } else {
        check(value == scanned, "value", value, scanned);
    }
    return 0;
}
