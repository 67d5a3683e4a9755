// Reading one decimal integer from a stdio stream, with defined results for
// every input: the C-locale grammar of "%d", saturated at the int limits.
#ifndef USERINPUT_READ_INT_H
#define USERINPUT_READ_INT_H

#include <climits>
#include <cstdio>

enum class read_status {
    number, // a number was read and stored
    none,   // no digit came before a character that cannot continue, or the end
    error,  // the stream reported a read error; errno tells which
};

// Skips blanks, \t, \n, \v, \f and \r, takes one optional sign and then base-10
// digits for as long as they come. The first character that cannot continue
// stays unread (pushed back). Digits beyond the int range saturate at INT_MAX,
// or INT_MIN after a minus sign. Constant memory, whatever the input's length.
// On read_status::none the character after the white space and sign is left
// unread, and value is untouched.
inline read_status read_int(std::FILE *in, int &value)
{
    flockfile(in);
    int c = getc_unlocked(in);
    while (c == ' ' || (c >= '\t' && c <= '\r')) {
        c = getc_unlocked(in);
    }
    const bool negative = c == '-';
    if (c == '-' || c == '+') {
        c = getc_unlocked(in);
    }
    // The magnitude of INT_MIN does not fit an int; unsigned holds both limits.
    const unsigned limit = negative ? static_cast<unsigned>(INT_MAX) + 1U : INT_MAX;
    unsigned magnitude = 0;
    bool digits = false;
    while (c >= '0' && c <= '9') {
        const auto digit = static_cast<unsigned>(c - '0');
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
        digits = true;
        c = getc_unlocked(in);
    }
    const bool failed = c == EOF && std::ferror(in) != 0;
    if (c != EOF) {
        (void)std::ungetc(c, in);
    }
    funlockfile(in);
    if (failed) {
        return read_status::error;
    }
    if (!digits) {
        return read_status::none;
    }
    value = negative ? static_cast<int>(0U - magnitude) : static_cast<int>(magnitude);
    return read_status::number;
}

#endif
