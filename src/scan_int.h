// Scanning one decimal integer out of bytes that arrive in pieces, with
// defined results for every input: the C-locale grammar of "%d", saturated
// at the int limits. The scanner knows nothing of where the bytes come from.
#ifndef USERINPUT_SCAN_INT_H
#define USERINPUT_SCAN_INT_H

#include <limits.h>
#include <stddef.h>
#include <string.h>

// How far a scan has come; a value-initialised one is at the start.
struct int_scan {
    enum stage_t : unsigned char {
        space,       // skipping white space; a sign may come next
        first_digit, // past the white space and the optional sign
        digits,      // reading digits
        ended,       // the number has ended, or there is none
    };
    stage_t stage = space;
    bool negative = false;
    bool has_digits = false; // at least one digit was taken
    unsigned magnitude = 0;  // saturated at the magnitude of the limit
};

// Takes from `bytes` what belongs to the number: white space (blank, \t,
// \n, \v, \f, \r) across any number of lines, then one optional sign, then
// base-10 digits for as long as they come. Returns how many bytes it took.
// When it takes fewer than `size`, the byte after them ended the number (or
// showed that there is none) and stays with the caller, and the stage is
// `ended`; after that nothing more is taken. The outcome is the same however
// the input is cut into pieces. Constant memory, whatever the input's length.
inline size_t scan_int(int_scan &scan, const char *bytes, size_t size)
{
    size_t i = 0;
    if (scan.stage == int_scan::space) {
        // Blanks first, eight at a time: by far the most common white space.
        constexpr unsigned long long blanks = 0x2020202020202020ULL;
        for (unsigned long long word = 0; size - i >= sizeof word; i += sizeof word) {
            memcpy(&word, bytes + i, sizeof word);
            if (word != blanks) {
                break;
            }
        }
        while (i < size && (bytes[i] == ' ' || (bytes[i] >= '\t' && bytes[i] <= '\r'))) {
            ++i;
        }
        if (i == size) {
            return i;
        }
        if (bytes[i] == '+' || bytes[i] == '-') {
            scan.negative = bytes[i] == '-';
            ++i;
        }
        scan.stage = int_scan::first_digit;
    }
    if (scan.stage == int_scan::first_digit) {
        if (i == size) {
            return i;
        }
        if (bytes[i] < '0' || bytes[i] > '9') {
            scan.stage = int_scan::ended;
            return i;
        }
        scan.stage = int_scan::digits;
        scan.has_digits = true;
    }
    if (scan.stage == int_scan::digits) {
        // The magnitude of INT_MIN does not fit an int; unsigned holds both.
        const unsigned limit = scan.negative ? static_cast<unsigned>(INT_MAX) + 1U : INT_MAX;
        unsigned magnitude = scan.magnitude;
        for (; i < size && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
            const auto digit = static_cast<unsigned>(bytes[i] - '0');
            // Past the limit the value is settled; the digits still go.
            magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
        }
        scan.magnitude = magnitude;
        if (i < size) {
            scan.stage = int_scan::ended;
        }
    }
    return i;
}

// The input has ended: whatever was scanned is the whole answer.
inline void scan_end(int_scan &scan)
{
    scan.stage = int_scan::ended;
}

// The number scanned so far, or 0 when no digit was taken.
inline int scan_value(const int_scan &scan)
{
    return scan.negative ? static_cast<int>(0U - scan.magnitude) : static_cast<int>(scan.magnitude);
}

#endif
