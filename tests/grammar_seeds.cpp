// grammar_seeds DIR: writes every input of the grammar table into DIR as a
// seed for the fuzzer, in its layout: no cuts (a zero count byte), then the
// input; and once more cut after every byte where the input allows it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "grammar.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        (void)std::fputs("usage: grammar_seeds DIR\n", stderr);
        return 2;
    }
    int n = 0;
    for (const auto &r : grammar::rows) {
        std::string whole(1, '\0');
        whole += r.input;
        const std::size_t cuts = std::min<std::size_t>(r.input.size(), 255);
        std::string bytes(1, static_cast<char>(cuts));
        for (std::size_t i = 1; i <= cuts; ++i) {
            bytes += static_cast<char>(i);
        }
        bytes += r.input;
        for (const std::string *seed : {&whole, &bytes}) {
            const std::string name = std::string(argv[1]) + "/grammar-" + std::to_string(++n);
            std::FILE *f = std::fopen(name.c_str(), "wb");
            if (f == nullptr || std::fwrite(seed->data(), 1, seed->size(), f) != seed->size() ||
                std::fclose(f) != 0) {
                std::perror(name.c_str());
                return 1;
            }
        }
    }
    return 0;
}
