// userinput: asks the user's age, reads one whole number and repeats it.
//
// It takes exactly the answer from standard input and leaves the rest for
// whoever reads next: the white space, the sign and the digits are taken,
// and the character that ended the number stays wherever the kind of input
// lets a reader look before it takes.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "scan_int.h"

namespace {

// A block of a file, a pipe's worth, or the longest line a terminal delivers.
char buffer[65536];

// Repeats `call` until it gives an answer: again when a signal interrupted it,
// and after waiting for `fd` to be ready for `events` when it would block
// (O_NONBLOCK belongs to the open file, shared with others: never changed).
// Gives what the call gave, or -1 with errno set.
template <typename Call> ssize_t patiently(int fd, short events, Call call)
{
    for (;;) {
        const ssize_t done = call();
        if (done >= 0) {
            return done;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) { // EWOULDBLOCK is the same on Linux
            return -1;
        }
        pollfd ready{fd, events, 0};
        while (poll(&ready, 1, -1) < 0) {
            if (errno != EINTR) {
                return -1;
            }
        }
    }
}

// Writes all of `text`, however slowly `fd` takes it.
bool put(int fd, const char *text, size_t size)
{
    while (size > 0) {
        const ssize_t wrote = patiently(fd, POLLOUT, [&] { return write(fd, text, size); });
        if (wrote < 0) {
            return false;
        }
        text += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

// Reads `size` bytes that are known to be waiting in `fd` into `to`.
bool take(int fd, char *to, size_t size)
{
    while (size > 0) {
        const ssize_t got = patiently(fd, POLLIN, [&] { return read(fd, to, size); });
        if (got <= 0) {
            return got == 0; // another reader was quicker: nothing left to take
        }
        to += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// Scans what reads of at most `size` bytes deliver, until the number has
// ended. Gives how many bytes of the last read the number left, or -1 when
// a read fails.
ssize_t by_reads(int_scan &scan, size_t size)
{
    for (;;) {
        const ssize_t got = patiently(STDIN_FILENO, POLLIN, [&] { return read(STDIN_FILENO, buffer, size); });
        if (got <= 0) {
            if (got == 0) {
                scan_end(scan);
            }
            return got;
        }
        const size_t taken = scan_int(scan, buffer, static_cast<size_t>(got));
        if (scan.stage == int_scan::ended) {
            return got - static_cast<ssize_t>(taken);
        }
    }
}

// Scans what `look` shows of standard input without taking it, and takes
// only the bytes that the number took. `look` fills the buffer and gives how
// much it holds: 0 at the end of input, -1 when it fails.
template <typename Look> bool by_looks(int_scan &scan, Look look)
{
    while (scan.stage != int_scan::ended) {
        const ssize_t seen = look();
        if (seen < 0) {
            return false;
        }
        if (seen == 0) {
            scan_end(scan);
        } else if (!take(STDIN_FILENO, buffer, scan_int(scan, buffer, static_cast<size_t>(seen)))) {
            return false;
        }
    }
    return true;
}

// A file or a block device is read in blocks; then its offset is set back to
// just after the number, at once, so that it is right even if this run is
// stopped before it ends.
bool from_file(int_scan &scan)
{
    const ssize_t left = by_reads(scan, sizeof buffer);
    return left >= 0 && lseek(STDIN_FILENO, -left, SEEK_CUR) != -1;
}

// A pipe or FIFO is looked into with tee(2), which copies what waits in it
// into a pipe of our own without taking it. Where the system refuses that,
// bytes are read one at a time, and the one that ended the number goes too.
bool from_pipe(int_scan &scan)
{
    int copy[2];
    if (pipe2(copy, O_CLOEXEC) != 0) {
        return by_reads(scan, 1) >= 0;
    }
    const bool looked = by_looks(scan, [&] {
        const ssize_t seen =
            patiently(STDIN_FILENO, POLLIN, [&] { return tee(STDIN_FILENO, copy[1], sizeof buffer, 0); });
        return seen > 0 && !take(copy[0], buffer, static_cast<size_t>(seen)) ? -1 : seen;
    });
    (void)close(copy[0]);
    (void)close(copy[1]);
    return looked || by_reads(scan, 1) >= 0;
}

// A stream socket is looked into with MSG_PEEK.
bool from_stream(int_scan &scan)
{
    return by_looks(scan, [] {
        return patiently(STDIN_FILENO, POLLIN,
                         [] { return recv(STDIN_FILENO, buffer, sizeof buffer, MSG_PEEK); });
    });
}

// An empty message and the end of input both read as nothing; it is the end
// when the socket's reading side is shut and nothing is left in it.
bool shut_and_empty()
{
    pollfd shut{STDIN_FILENO, POLLRDHUP, 0};
    int queued = 0;
    return poll(&shut, 1, 0) == 1 && (shut.revents & (POLLRDHUP | POLLHUP)) != 0 &&
           (ioctl(STDIN_FILENO, FIONREAD, &queued) != 0 || queued == 0);
}

// A packet socket gives whole messages, and each one is a line of input: the
// rest of the message that ended the number goes with it, and later ones
// stay. A message too long for the buffer is given room of its own.
bool from_packets(int_scan &scan)
{
    while (scan.stage != int_scan::ended) {
        const ssize_t size = patiently(STDIN_FILENO, POLLIN,
                                       [] { return recv(STDIN_FILENO, nullptr, 0, MSG_PEEK | MSG_TRUNC); });
        if (size < 0) {
            return false;
        }
        const auto length = static_cast<size_t>(size);
        void *room = length <= sizeof buffer
                         ? buffer
                         : mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (room == MAP_FAILED) {
            return false;
        }
        auto *message = static_cast<char *>(room);
        const ssize_t got =
            patiently(STDIN_FILENO, POLLIN, [&] { return recv(STDIN_FILENO, message, length, 0); });
        const int error = errno;
        if (got == 0 && shut_and_empty()) {
            scan_end(scan);
        } else if (got >= 0 &&
                   scan_int(scan, message, static_cast<size_t>(got)) == static_cast<size_t>(got)) {
            (void)scan_int(scan, "\n", 1); // the end of the message ends the line
        }
        if (message != buffer) {
            (void)munmap(message, length);
        }
        if (got < 0) {
            errno = error;
            return false;
        }
    }
    return true;
}

// A terminal out of line mode hands over keys as they are typed: one byte a
// read, so that nothing typed ahead is taken. A read that comes back empty
// before anything was typed (MIN 0) is a wait, not the end, unless the
// terminal has hung up.
bool from_keys(int_scan &scan, const termios &mode)
{
    // With TIME 0, poll() waits for MIN bytes, though one would do: look again.
    const int recheck_ms = mode.c_cc[VMIN] > 1 && mode.c_cc[VTIME] == 0 ? 100 : -1;
    char key = 0;
    while (scan.stage != int_scan::ended) {
        const ssize_t got = read(STDIN_FILENO, &key, 1);
        if (got == 1) {
            (void)scan_int(scan, &key, 1);
            continue;
        }
        if (got < 0 && errno != EINTR && errno != EAGAIN) {
            return false;
        }
        pollfd typed{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&typed, 1, recheck_ms);
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (got == 0 && ready > 0 && (typed.revents & POLLHUP) != 0) {
            scan_end(scan);
        }
    }
    return true;
}

// Takes the answer from standard input in the way its kind allows, chosen
// once from what it is and how it is set. False when it cannot be read.
bool take_answer(int_scan &scan)
{
    struct stat given {};
    if (fstat(STDIN_FILENO, &given) != 0) {
        return false;
    }
    if ((S_ISREG(given.st_mode) || S_ISBLK(given.st_mode)) && lseek(STDIN_FILENO, 0, SEEK_CUR) != -1) {
        return from_file(scan);
    }
    if (S_ISFIFO(given.st_mode)) {
        return from_pipe(scan);
    }
    int type = 0;
    socklen_t type_size = sizeof type;
    if (S_ISSOCK(given.st_mode) && getsockopt(STDIN_FILENO, SOL_SOCKET, SO_TYPE, &type, &type_size) == 0) {
        return type == SOCK_STREAM ? from_stream(scan) : from_packets(scan);
    }
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) == 0) {
        // In line mode a read delivers at most one line: the rest of the
        // typed line goes, lines typed ahead stay.
        return (mode.c_lflag & ICANON) != 0 ? by_reads(scan, sizeof buffer) >= 0 : from_keys(scan, mode);
    }
    // Any other device: nothing to look into, so a byte at a time.
    return by_reads(scan, 1) >= 0;
}

// Reports the failed read or write that set errno; gives the exit status.
int fail(const char *what)
{
    char line[256];
    const int length = snprintf(line, sizeof line, "userinput: %s: %s\n", what, strerror(errno));
    if (length > 0) {
        (void)put(STDERR_FILENO, line,
                  static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : sizeof line - 1);
    }
    return EXIT_FAILURE;
}

} // namespace

int main()
{
    // If nobody can be asked, do not wait for an answer.
    static const char question[] = "Hi, how old are you?";
    if (!put(STDOUT_FILENO, question, sizeof question - 1)) {
        return fail("write error");
    }

    int_scan answer{};
    if (!take_answer(answer)) {
        return fail("read error");
    }

    char sentence[48];
    const int length = snprintf(sentence, sizeof sentence, "You are %d years old", scan_value(answer));
    if (length < 0 || !put(STDOUT_FILENO, sentence, static_cast<size_t>(length))) {
        return fail("write error");
    }
    return EXIT_SUCCESS;
}
