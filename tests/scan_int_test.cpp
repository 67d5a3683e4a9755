// The scanner on its own: the grammar table under every way of cutting the
// input into pieces, long inputs, and agreement with the platform's own
// "%d" conversion.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "grammar.h"
#include "platform_scanf.h"
#include "scan_int.h"
#include "scan_pieces.h"

namespace {

using outcome = pieces_outcome;

outcome scan_whole(const std::string &input)
{
    return scan_pieces(input, {});
}

TEST(ScanInt, GrammarTable)
{
    for (const auto &r : grammar::rows) {
        SCOPED_TRACE("input \"" + grammar::shown(r.input) + "\"");
        const outcome o = scan_whole(r.input);
        EXPECT_EQ(o.broken, nullptr) << o.broken;
        EXPECT_EQ(o.has_digits, r.has_digits);
        EXPECT_EQ(o.value, r.value);
        EXPECT_EQ(o.taken, r.taken);
        // The scan ends on its own exactly when a byte is left over.
        EXPECT_EQ(o.ended, r.taken < r.input.size());
    }
}

TEST(ScanInt, GrammarTableAgreesWithThePlatform)
{
    // The table says what the platform's "%d" does where that is defined,
    // and saturates where it is not: no case in it was made up.
    for (const auto &r : grammar::rows) {
        SCOPED_TRACE("input \"" + grammar::shown(r.input) + "\"");
        const platform_answer p = platform_scan(r.input);
        EXPECT_EQ(r.has_digits, p.has_digits);
        EXPECT_EQ(r.value, p.value);
        EXPECT_EQ(static_cast<long>(r.taken), p.taken);
    }
}

TEST(ScanInt, EveryCutGivesTheSameOutcome)
{
    // Every piece of one byte, and every cut into two and three pieces.
    for (const auto &r : grammar::rows) {
        SCOPED_TRACE("input \"" + grammar::shown(r.input) + "\"");
        const outcome whole = scan_whole(r.input);
        const std::size_t n = r.input.size();
        std::vector<std::size_t> bytes;
        for (std::size_t i = 1; i < n; ++i) {
            bytes.push_back(i);
        }
        EXPECT_EQ(scan_pieces(r.input, bytes), whole);
        for (std::size_t a = 0; a <= n; ++a) {
            for (std::size_t b = a; b <= n; ++b) {
                ASSERT_EQ(scan_pieces(r.input, {a, b}), whole) << "cut at " << a << " and " << b;
            }
        }
    }
}

TEST(ScanInt, LongInputsInConstantMemory)
{
    // Megabytes of digits or of white space, whole and in odd pieces.
    struct long_case {
        std::string input;
        int value;
        std::size_t taken;
    };
    const std::string digits(3'000'000, '9');
    const std::vector<long_case> cases = {
        {digits, INT_MAX, digits.size()},
        {"-" + digits, INT_MIN, digits.size() + 1},
        {std::string(3'000'000, '0') + "25", 25, 3'000'002},
        {std::string(3'000'000, ' ') + "-19x", -19, 3'000'003},
        {std::string(3'000'001, ' ') + "\t\n 7 ", 7, 3'000'005},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.taken);
        std::vector<std::size_t> cuts;
        for (std::size_t at = 4093; at < c.input.size(); at += 65'537) {
            cuts.push_back(at);
        }
        for (const auto &o : {scan_whole(c.input), scan_pieces(c.input, cuts)}) {
            EXPECT_TRUE(o.has_digits);
            EXPECT_EQ(o.broken, nullptr) << o.broken;
            EXPECT_EQ(o.value, c.value);
            EXPECT_EQ(o.taken, c.taken);
        }
    }
}

// Random inputs built from the pieces that matter to the grammar.
std::string generated(std::mt19937 &random)
{
    static const std::vector<std::string> pieces = {
        " ",          "\t", "\n", "\v", "\f", "\r", "+",    "-",    "0", "1",  "5",  "9",    "42",
        "2147483647", "x",  "a",  ".",  ",",  "e",  "\xa0", "\x1f", "_", "0x", "  ", "\n\n", "        ",
    };
    std::uniform_int_distribution<std::size_t> count(0, 8);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::string s;
    for (std::size_t i = count(random); i > 0; --i) {
        s += pieces[pick(random)];
    }
    return s;
}

TEST(ScanInt, AgreesWithThePlatformScanf)
{
    // A fixed seed, so that a failure can be reproduced.
    std::mt19937 random(20261218); // NOLINT(cert-msc32-c,cert-msc51-cpp)
    int numbers = 0;
    int failures = 0;
    for (int i = 0; i < 200'000; ++i) {
        const std::string input = generated(random);
        const platform_answer p = platform_scan(input);
        if (!p.defined) {
            continue;
        }
        std::uniform_int_distribution<std::size_t> at(0, input.size());
        std::vector<std::size_t> cuts = {at(random), at(random)};
        if (cuts[0] > cuts[1]) {
            std::swap(cuts[0], cuts[1]);
        }
        const outcome o = scan_pieces(input, cuts);
        SCOPED_TRACE("input: \"" + grammar::shown(input) + "\"");
        ASSERT_EQ(o.broken, nullptr) << o.broken;
        ASSERT_EQ(o.has_digits, p.has_digits);
        ASSERT_EQ(o.value, p.value);
        ASSERT_EQ(static_cast<long>(o.taken), p.taken);
        ++(p.has_digits ? numbers : failures);
    }
    // The generator must reach both outcomes often, or this proves little.
    EXPECT_GT(numbers, 50'000);
    EXPECT_GT(failures, 50'000);
}

} // namespace
