// grammar_seeds DIR: writes every input of the grammar table into DIR as a
// seed for the fuzzer, in its layout (see fuzz_scan_int.cpp): once whole, and
// once cut after every byte, as far as sixteen cuts go.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "grammar.h"

namespace {

// The input, then its cuts as FuzzedDataProvider reads them: from the end,
// the count first, each cut as four little-endian bytes.
std::string seed(const std::string &input, std::size_t cuts)
{
    std::string bytes = input;
    for (std::size_t i = cuts; i >= 1; --i) {
        const auto at = static_cast<std::uint32_t>(i);
        for (int shift = 0; shift < 32; shift += 8) {
            bytes += static_cast<char>((at >> shift) & 0xffU);
        }
    }
    bytes += static_cast<char>(cuts);
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        (void)std::fputs("usage: grammar_seeds DIR\n", stderr);
        return 2;
    }
    int n = 0;
    for (const auto &r : grammar::rows) {
        for (const std::size_t cuts : {std::size_t{0}, std::min<std::size_t>(r.input.size(), 16)}) {
            const std::string bytes = seed(r.input, cuts);
            const std::string name = std::string(argv[1]) + "/grammar-" + std::to_string(++n);
            std::FILE *f = std::fopen(name.c_str(), "wb");
            if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
                std::fclose(f) != 0) {
                std::perror(name.c_str());
                return 1;
            }
        }
    }
    return 0;
}
