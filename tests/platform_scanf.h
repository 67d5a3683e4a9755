// The platform's own "%d" conversion, as the oracle the reader is held to.
#ifndef USERINPUT_TESTS_PLATFORM_SCANF_H
#define USERINPUT_TESTS_PLATFORM_SCANF_H

#include <cstdio>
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

#endif
