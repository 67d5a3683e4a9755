// Reading one decimal integer from a stdio stream, with defined results for
// every input: the C-locale grammar of "%d", saturated at the int limits.
#ifndef USERINPUT_READ_INT_H
#define USERINPUT_READ_INT_H

#include <climits>
#include <cstdio>

enum class read_status {
    number, // a number was read
    none,   // no digit came before a character that cannot continue, or the end
    error,  // the stream reported a read error; errno tells which
};

struct read_result {
    read_status status;
    int value; // the number when status is read_status::number, else 0
};

// Skips blanks, \t, \n, \v, \f and \r, takes one optional sign and then base-10
// digits for as long as they come. The first character that cannot continue
// stays unread (pushed back). Digits beyond the int range saturate at INT_MAX,
// or INT_MIN after a minus sign. Constant memory, whatever the input's length.
// Without a number, the character after the white space and sign is left
// unread. The stream must not be used by another thread meanwhile: it is read
// without locking, which keeps a byte's cost to a few instructions.
inline read_result read_int(std::FILE *in)
{
    int c = getc_unlocked(in);
    // Blanks first: by far the most common white space, and the fastest path.
    for (;; c = getc_unlocked(in)) {
        if (c == ' ') [[likely]] {
            continue;
        }
        if (c < '\t' || c > '\r') {
            break;
        }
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
        digits = true;
        if (magnitude > (limit - digit) / 10) {
            // Past the limit: the value is settled, the digits still go.
            magnitude = limit;
            do {
                c = getc_unlocked(in);
            } while (c >= '0' && c <= '9');
            break;
        }
        magnitude = magnitude * 10 + digit;
        c = getc_unlocked(in);
    }
    if (c != EOF) {
        (void)std::ungetc(c, in);
    } else if (ferror_unlocked(in) != 0) {
        return {read_status::error, 0};
    }
    if (!digits) {
        return {read_status::none, 0};
    }
    return {read_status::number, negative ? static_cast<int>(0U - magnitude) : static_cast<int>(magnitude)};
}

#endif
