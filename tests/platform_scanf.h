// The platform's own "%d" conversion, as the oracle the reader is held to.
#ifndef USERINPUT_TESTS_PLATFORM_SCANF_H
#define USERINPUT_TESTS_PLATFORM_SCANF_H

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

// Characters the platform's fscanf("%d") takes from a stream holding exactly
// `bytes` (which must not be empty), or -1 when no stream can be opened.
inline long platform_consumed(const std::string &bytes)
{
    std::FILE *in = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "r");
    if (in == nullptr) {
        return -1;
    }
    int ignored = 0;
    (void)std::fscanf(in, "%d", &ignored); // NOLINT(cert-err34-c): the platform is the oracle
    const long consumed = std::ftell(in);
    (void)std::fclose(in);
    return consumed;
}

// What the platform's "%d" makes of `input` (read as a C string, so up to
// its first NUL): whether a number was read, its value, and how many bytes
// were taken. `defined` is false where the platform is not: when the
// number's digits lie outside the int range. There the value is the limit
// they lie beyond, and the bytes taken are strtoll's.
struct platform_answer {
    bool defined;
    bool has_digits;
    int value;
    long taken;
};

inline platform_answer platform_scan(const std::string &input)
{
    const char *text = input.c_str();
    errno = 0;
    char *end = nullptr;
    const long long wide = std::strtoll(text, &end, 10); // skips the same white space as "%d"
    if (end != text && (errno == ERANGE || wide > INT_MAX || wide < INT_MIN)) {
        return {false, true, wide < 0 ? INT_MIN : INT_MAX, end - text};
    }
    int value = 0;
    int count = -1;
    if (std::sscanf(text, "%d%n", &value, &count) == 1) { // NOLINT(cert-err34-c): the platform is the oracle
        return {true, true, value, count};
    }
    return {true, false, 0, input.empty() ? 0 : platform_consumed(input)};
}

#endif
