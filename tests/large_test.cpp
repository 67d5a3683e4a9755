// Inputs far larger than any answer: the right number, in constant memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "child.h"

namespace {

constexpr std::size_t megabyte = 1'000'000;

// Runs the program on `fd`, as alone as it can run (never behind a checker,
// whose memory is not the program's; under an emulator if it needs one),
// and returns its peak resident set in KiB.
long peak_kib(int fd, const std::string &age)
{
    char report[] = "/tmp/userinput-peak-XXXXXX";
    const int r = mkstemp(report);
    EXPECT_NE(r, -1);
    close(r);
    child::setup s;
    s.argv = {PEAK_RSS, report};
    const std::vector<std::string> program_and_emulator = child::emulated();
    s.argv.insert(s.argv.end(), program_and_emulator.begin(), program_and_emulator.end());
    s.in = fd;
    child::expect_dialogue(child::run(s), age);
    long kib = -1;
    std::ifstream(report) >> kib;
    unlink(report);
    EXPECT_GT(kib, 0);
    return kib;
}

TEST(LargeInputs, FromFilesInConstantMemory)
{
    struct large_case {
        const char *name;
        char filler;
        std::string tail;
        std::string age;
        std::size_t tail_read; // bytes of the tail taken from the file
    };
    const large_case cases[] = {
        {"digits", '9', "\n", "2147483647", 0},
        {"blanks", ' ', "42\n", "42", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        long small = 0;
        for (const std::size_t size : {1 * megabyte, 50 * megabyte}) {
            SCOPED_TRACE(std::to_string(size) + " bytes");
            // One file at a time; it is unlinked already and gone when closed.
            const int fd = child::file_of(c.filler, size, c.tail);
            const long kib = peak_kib(fd, c.age);
            EXPECT_EQ(lseek(fd, 0, SEEK_CUR), static_cast<off_t>(size + c.tail_read));
            if (!child::setting("USERINPUT_WRAPPER").empty()) {
                // The answer under the wrapper as well, such as a memory checker.
                ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
                child::setup s;
                s.in = fd;
                child::expect_dialogue(child::run(s), c.age);
            }
            close(fd);
            // A sanitizer's runtime and an emulator take memory of their
            // own; flatness holds for them too.
#ifndef USERINPUT_SANITIZED
            if (child::setting("USERINPUT_EMULATOR").empty()) {
                EXPECT_LT(kib, 4096);
            }
#endif
            if (size == megabyte) {
                small = kib;
            } else {
                EXPECT_LT(kib - small, 512)
                    << "memory grows with the input: " << small << " KiB, then " << kib;
            }
        }
    }
}

TEST(LargeInputs, ThroughAPipe)
{
    // Many pipe loads of white space before the number.
    child::expect_dialogue(child::run(std::string(2 * megabyte, '\n') + "17\n"), "17");
    child::expect_dialogue(child::run(std::string(20 * megabyte, ' ') + "18\n"), "18");
}

} // namespace
