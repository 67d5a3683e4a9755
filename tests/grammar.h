// The number grammar as a table of cases: what each input answers and how
// many of its bytes belong to the answer. The scanner's unit test, the
// process test (over every kind of input) and the fuzzer's seeds all use it.
#ifndef USERINPUT_TESTS_GRAMMAR_H
#define USERINPUT_TESTS_GRAMMAR_H

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

namespace grammar {

using namespace std::string_literals;

struct row {
    std::string input;
    bool has_digits;   // a digit was read
    int value;         // the answer: the number, or 0 when there is none
    std::size_t taken; // bytes of the input that are the answer's; the rest is left
};

inline const std::vector<row> rows = {
    // The plain answer, and what may stand around it.
    {"30", true, 30, 2},
    {"30\n", true, 30, 2},
    {"\n\n  \t 42\n", true, 42, 8},
    {"  \t\n\v\f\r42 ", true, 42, 9},
    {"30\nmore lines\nafter it\n", true, 30, 2},
    {"30x", true, 30, 2},
    {"30\xc3\xa9", true, 30, 2}, // e with acute: the next reader gets both bytes
    // Signs and leading zeros.
    {"+7", true, 7, 2},
    {"-3", true, -3, 2},
    {"-0", true, 0, 2},
    {"007", true, 7, 3},
    {"-00000000000000000000000012", true, -12, 27},
    {"00000000000000000000000000000000000000002147483647", true, INT_MAX, 50},
    // The first character that cannot continue ends the number.
    {"0x1F", true, 0, 1},
    {"12abc", true, 12, 2},
    {"3.9", true, 3, 1},
    {"1,000", true, 1, 1},
    {"1 2", true, 1, 1},
    {"5\0005"s, true, 5, 1},
    // Each limit from both sides; past it, the value stays at the limit.
    {"214748364", true, 214748364, 9},
    {"2147483640", true, 2147483640, 10},
    {"2147483646", true, 2147483646, 10},
    {"2147483647", true, INT_MAX, 10},
    {"2147483648", true, INT_MAX, 10},
    {"2147483650", true, INT_MAX, 10},
    {"21474836470", true, INT_MAX, 11},
    {"4294967296", true, INT_MAX, 10},
    {"4294967326", true, INT_MAX, 10}, // would wrap to 30 in 32 bits
    {"+99999999999999999999999999", true, INT_MAX, 27},
    {"-214748364", true, -214748364, 10},
    {"-2147483640", true, -2147483640, 11},
    {"-2147483647", true, -2147483647, 11},
    {"-2147483648", true, INT_MIN, 11},
    {"-2147483649", true, INT_MIN, 11},
    {"-21474836480", true, INT_MIN, 12},
    {"-4294967296", true, INT_MIN, 11},
    // No number: the byte that showed it stays.
    {"", false, 0, 0},
    {"   \n\n", false, 0, 5},
    {"abc", false, 0, 0},
    {"-", false, 0, 1},
    {"+", false, 0, 1},
    {"+-5", false, 0, 1},
    {"-+5", false, 0, 1},
    {"- 5", false, 0, 1},
    {"  -x", false, 0, 3},
    {"%n%s%d\n", false, 0, 0},
    {"\0005"s, false, 0, 0},
    {" \0005"s, false, 0, 1},
    // White space is only the six C-locale characters, and digits only 0-9.
    {"\2405", false, 0, 0}, // no-break space, 5
    {"\2055", false, 0, 0}, // next line (C1), 5
    {"\0345", false, 0, 0}, // information separator, 5
    {"\0105", false, 0, 0}, // backspace, 5
    {"\xc2\xa0"
     "5",
     false, 0, 0},                 // no-break space in UTF-8, 5
    {"\xd9\xa3", false, 0, 0},     // ARABIC-INDIC DIGIT THREE
    {"\xef\xbc\x93", false, 0, 0}, // FULLWIDTH DIGIT THREE
};

// The input as printable text, for a test's trace.
inline std::string shown(const std::string &input)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : input) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += hex[u >> 4U];
            out += hex[u & 15U];
        }
    }
    return out;
}

} // namespace grammar

#endif
