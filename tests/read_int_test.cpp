// The number reader on its own, against a table and against the platform's
// own "%d" conversion.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform_scanf.h"
#include "read_int.h"

namespace {

using namespace std::string_literals;

struct outcome {
    read_status status;
    int value;
    long consumed; // characters taken from the stream
    int next;      // the next character left for a later reader, or EOF
};

// Reads from an in-memory stream holding exactly `input`.
outcome read_from(const std::string &input)
{
    // fmemopen refuses a size of 0; an empty stream is a file at its end.
    std::FILE *in =
        input.empty() ? std::tmpfile() : fmemopen(const_cast<char *>(input.data()), input.size(), "r");
    if (in == nullptr) {
        ADD_FAILURE() << "cannot open a stream";
        return {read_status::error, 0, 0, EOF};
    }
    outcome o{};
    const read_result r = read_int(in);
    o.status = r.status;
    o.value = r.value;
    o.consumed = std::ftell(in);
    o.next = std::getc(in);
    (void)std::fclose(in);
    return o;
}

TEST(ReadInt, Table)
{
    struct row {
        std::string input;
        read_status status;
        int value;
        long consumed;
    };
    constexpr auto n = read_status::number;
    constexpr auto none = read_status::none;
    const std::vector<row> rows = {
        {"30", n, 30, 2},
        {"  \t\n\v\f\r42 ", n, 42, 9},
        {"+7", n, 7, 2},
        {"-3", n, -3, 2},
        {"-0", n, 0, 2},
        {"007", n, 7, 3},
        {"0x1F", n, 0, 1},
        {"12abc", n, 12, 2},
        {"3.9", n, 3, 1},
        {"1,000", n, 1, 1},
        {"1 2", n, 1, 1},
        {"2147483647", n, INT_MAX, 10},
        {"-2147483648", n, INT_MIN, 11},
        {"2147483648", n, INT_MAX, 10},
        {"-2147483649", n, INT_MIN, 11},
        {"4294967296", n, INT_MAX, 10},
        {"4294967326", n, INT_MAX, 10}, // would wrap to 30 in 32 bits
        {"-4294967296", n, INT_MIN, 11},
        {"99999999999999999999999999999999", n, INT_MAX, 32},
        {"00000000000000000000000000000000000000000012", n, 12, 44},
        {"abc", none, 0, 0},
        {"", none, 0, 0},
        {"   \n\n", none, 0, 5},
        {"-", none, 0, 1},
        {"+", none, 0, 1},
        {"+-5", none, 0, 1},
        {"-+5", none, 0, 1},
        {"- 5", none, 0, 1},
        {"  -x", none, 0, 3},
        {"\0005"s, none, 0, 0},
        {" \0005"s, none, 0, 1},
        {"5\0005"s, n, 5, 1},
        {"\2405", none, 0, 0},        // no-break space, 5
        {"\2055", none, 0, 0},        // next line (C1), 5
        {"\xd9\xa3", none, 0, 0},     // ARABIC-INDIC DIGIT THREE
        {"\xef\xbc\x93", none, 0, 0}, // FULLWIDTH DIGIT THREE
        {"\0345", none, 0, 0},        // information separator, 5
        {"\0105", none, 0, 0},        // backspace, 5
    };
    for (const auto &r : rows) {
        SCOPED_TRACE("input of " + std::to_string(r.input.size()) + " bytes: " + r.input);
        const outcome o = read_from(r.input);
        EXPECT_EQ(o.status, r.status);
        EXPECT_EQ(o.value, r.value);
        EXPECT_EQ(o.consumed, r.consumed);
        const int next = static_cast<std::size_t>(r.consumed) < r.input.size()
                             ? static_cast<unsigned char>(r.input[static_cast<std::size_t>(r.consumed)])
                             : EOF;
        EXPECT_EQ(o.next, next);
    }
}

TEST(ReadInt, LongInputsInConstantMemory)
{
    // Megabytes of digits or of white space: the value is right and the
    // reader never overflows, whatever the length.
    const std::string digits(3'000'000, '9');
    EXPECT_EQ(read_from(digits).value, INT_MAX);
    EXPECT_EQ(read_from("-" + digits).value, INT_MIN);
    EXPECT_EQ(read_from(std::string(3'000'000, '0') + "25").value, 25);
    const outcome spaced = read_from(std::string(3'000'000, ' ') + "-19x");
    EXPECT_EQ(spaced.value, -19);
    EXPECT_EQ(spaced.consumed, 3'000'003);
    EXPECT_EQ(spaced.next, 'x');
}

TEST(ReadInt, ReadErrorIsNotEndOfInput)
{
    // A stream open only for writing fails every read.
    std::FILE *out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    std::FILE *write_only = fdopen(dup(fileno(out)), "w");
    ASSERT_NE(write_only, nullptr);
    const read_result r = read_int(write_only);
    EXPECT_EQ(r.status, read_status::error);
    EXPECT_EQ(r.value, 0);
    (void)std::fclose(write_only);
    (void)std::fclose(out);
}

// Random inputs built from the pieces that matter to the grammar.
std::string generated(std::mt19937 &random)
{
    static const std::vector<std::string> pieces = {
        " ",          "\t", "\n", "\v", "\f", "\r", "+",    "-",    "0", "1",  "5",  "9",    "42",
        "2147483647", "x",  "a",  ".",  ",",  "e",  "\xa0", "\x1f", "_", "0x", "  ", "\n\n",
    };
    std::uniform_int_distribution<std::size_t> count(0, 8);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::string s;
    for (std::size_t i = count(random); i > 0; --i) {
        s += pieces[pick(random)];
    }
    return s;
}

TEST(ReadInt, AgreesWithThePlatformScanf)
{
    // A fixed seed, so that a failure can be reproduced.
    std::mt19937 random(20261218); // NOLINT(cert-msc32-c,cert-msc51-cpp)
    int numbers = 0;
    int failures = 0;
    for (int i = 0; i < 200'000; ++i) {
        const std::string input = generated(random);
        // Compare only where the platform is defined: the number fits an int.
        const char *p = input.c_str();
        while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
            ++p;
        }
        errno = 0;
        char *end = nullptr;
        const long long wide = std::strtoll(p, &end, 10);
        if (end != p && (errno == ERANGE || wide > INT_MAX || wide < INT_MIN)) {
            continue;
        }
        int expected = -77;
        int count = -1;
        const int converted = std::sscanf(input.c_str(), "%d%n", &expected, &count); // NOLINT(cert-err34-c)
        const outcome o = read_from(input);
        SCOPED_TRACE("input: \"" + input + "\"");
        if (converted == 1) {
            ASSERT_EQ(o.status, read_status::number);
            ASSERT_EQ(o.value, expected);
            ASSERT_EQ(o.consumed, count);
            ++numbers;
        } else {
            ASSERT_EQ(o.status, read_status::none);
            ASSERT_EQ(o.value, 0);
            if (!input.empty()) {
                ASSERT_EQ(o.consumed, platform_consumed(input));
            }
            ++failures;
        }
    }
    // The generator must reach both outcomes often, or this proves little.
    EXPECT_GT(numbers, 50'000);
    EXPECT_GT(failures, 50'000);
}

} // namespace
