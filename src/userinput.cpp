// userinput: asks the user's age, reads one whole number and repeats it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "read_int.h"

// Diagnoses a failed read or write on standard error; gives the exit status.
static int fail(const char *what, int error)
{
    (void)std::fprintf(stderr, "userinput: %s: %s\n", what, std::strerror(error));
    return EXIT_FAILURE;
}

int main()
{
    // Take no more input than the answer needs, so that whoever reads next
    // gets the rest. A terminal delivers a line per read and keeps what was
    // typed ahead, so the buffer holds the longest line it can deliver; a file
    // can be sought back to the end of the number; from a pipe or socket only
    // a byte at a time is safe.
    const bool terminal = isatty(STDIN_FILENO) != 0;
    const bool seekable = !terminal && lseek(STDIN_FILENO, 0, SEEK_CUR) != -1;
    if (terminal) {
        static char line[4096];
        (void)std::setvbuf(stdin, line, _IOFBF, sizeof line);
    } else if (!seekable) {
        (void)std::setvbuf(stdin, nullptr, _IONBF, 0);
    }

    // The question must be seen before the wait, wherever standard output
    // goes; if nobody can be asked, do not wait for an answer.
    if (std::printf("Hi, how old are you?") < 0 || std::fflush(stdout) != 0) {
        return fail("write error", errno);
    }

    int age = 0;
    if (read_int(stdin, age) == read_status::error) {
        return fail("read error", errno);
    }
    if (seekable) {
        // Leaves the file offset right after the number, as POSIX defines
        // fflush for a seekable input stream.
        // cppcheck-suppress fflushOnInputStream
        (void)std::fflush(stdin);
    }

    const bool written = std::printf("You are %d years old", age) >= 0;
    const int write_errno = errno;
    if (std::fclose(stdout) != 0) {
        return fail("write error", errno);
    }
    if (!written) {
        return fail("write error", write_errno);
    }
    return EXIT_SUCCESS;
}
