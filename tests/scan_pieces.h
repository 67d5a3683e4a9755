// The scanner fed an input cut into pieces, as a reader of that input feeds
// it, for the unit test and the fuzzer: the outcome must not depend on the
// cuts, and the scanner must keep its promises on the way.
#ifndef USERINPUT_TESTS_SCAN_PIECES_H
#define USERINPUT_TESTS_SCAN_PIECES_H

#include <cstddef>
#include <string>
#include <vector>

#include "scan_int.h"

struct pieces_outcome {
    bool ended;      // the scan ended before the input did
    bool has_digits; // a digit was taken
    int value;
    std::size_t taken;  // bytes taken in all
    const char *broken; // a promise of scan_int's broken on the way, or nullptr

    bool operator==(const pieces_outcome &) const = default;
};

// Scans `input` cut at the ascending positions `cuts`, then ends the input.
// The scanner takes nothing once it has ended, and takes a whole piece
// until then.
inline pieces_outcome scan_pieces(const std::string &input, const std::vector<std::size_t> &cuts)
{
    int_scan scan{};
    pieces_outcome o{false, false, 0, 0, nullptr};
    std::size_t from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : input.size();
        const std::size_t took = scan_int(scan, input.data() + from, to - from);
        if (o.broken == nullptr && o.ended && took != 0) {
            o.broken = "took more after the end";
        } else if (o.broken == nullptr && took < to - from && scan.stage != int_scan::ended) {
            o.broken = "left bytes without ending";
        }
        o.ended = scan.stage == int_scan::ended;
        o.taken += took;
        from = to;
    }
    scan_end(scan);
    o.has_digits = scan.has_digits;
    o.value = scan_value(scan);
    return o;
}

#endif
