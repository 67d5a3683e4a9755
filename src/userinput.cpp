// userinput: asks the user's age, reads one whole number and repeats it.
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include "read_int.h"

// Diagnoses the failed read or write that set errno; gives the exit status.
static int fail(const char *what)
{
    std::perror(what);
    return EXIT_FAILURE;
}

int main()
{
    // Buffers of our own: a run needs no heap at all.
    static char output[256];
    (void)std::setvbuf(stdout, output, _IOFBF, sizeof output);

    // Take no more input than the answer needs, so that whoever reads next
    // gets the rest. A file is read in blocks and sought back to the end of
    // the number; a terminal delivers at most one line per read, so the rest
    // of the typed line goes and lines typed ahead stay; from a pipe or a
    // socket only a byte at a time is safe.
    static struct stat given;
    const bool known = fstat(STDIN_FILENO, &given) == 0;
    const bool file = known && (S_ISREG(given.st_mode) || S_ISBLK(given.st_mode));
    if (known && (S_ISFIFO(given.st_mode) || S_ISSOCK(given.st_mode))) {
        (void)std::setvbuf(stdin, nullptr, _IONBF, 0);
    } else {
        static char input[65536];
        (void)std::setvbuf(stdin, input, _IOFBF, sizeof input);
    }

    // The question must be seen before the wait, wherever standard output
    // goes; if nobody can be asked, do not wait for an answer.
    if (std::printf("Hi, how old are you?") < 0 || std::fflush(stdout) != 0) {
        return fail("userinput: write error");
    }

    const read_result answer = read_int(stdin);
    if (answer.status == read_status::error) {
        return fail("userinput: read error");
    }
    const int age = answer.status == read_status::number ? answer.value : 0;
    if (file) {
        // Leaves the file offset right after the number, as POSIX defines
        // fflush for a seekable input stream.
        // cppcheck-suppress fflushOnInputStream
        (void)std::fflush(stdin);
    }

    if (std::printf("You are %d years old", age) < 0 || std::fclose(stdout) != 0) {
        return fail("userinput: write error");
    }
    return EXIT_SUCCESS;
}
