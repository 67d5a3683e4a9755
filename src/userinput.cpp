// userinput: asks the user's age, reads one whole number and repeats it.
//
// It takes exactly the answer from standard input and leaves the rest for
// whoever reads next: the white space, the sign and the digits are taken,
// and the character that ended the number stays wherever the kind of input
// lets a reader look before it takes. A failing system call gives the right
// answer or a read or write error, never a wrong answer, and never takes a
// byte past the answer.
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

// A block of a file, a pipe's worth, a message, or the longest line a
// terminal delivers.
char buffer[65536];

// How standard input is read. Each kind looks at what waits without taking
// it where it can, and decides when a look that shows nothing is the end.
enum class input_kind : unsigned char {
    file,     // a file or block device: pread at the offset, which is set once at the end
    pipe,     // a pipe or FIFO: tee(2) into a pipe of our own, then read what the number took
    stream,   // a stream socket: MSG_PEEK, then read what the number took
    lines,    // a terminal in line mode: a read takes one line
    keys,     // a terminal out of line mode: a read takes one key
    messages, // a packet socket: a read takes one message, which is one line
    bytes,    // anything else: a read takes one byte
};

struct input {
    input_kind kind = input_kind::bytes;
    bool master = false;    // bytes: a pseudo-terminal's master, which ends with EIO
    bool looked = false;    // pipe: tee(2) has worked, so a refusal now is a failure
    int type = 0;           // messages: the socket's type
    int wait_ms = -1;       // keys: the longest wait before looking again (-1: none)
    off_t offset = 0;       // file: where the next look starts
    int copy[2] = {-1, -1}; // pipe: the pipe tee(2) copies into
    char *seen = buffer;    // where the last look put what it saw
    size_t room = 0;        // messages: the size of a message's own mapping
};

// The one wait: until `fd` is ready for `events`, or `ms` milliseconds have
// passed (-1: as long as it takes; 0: only look). Gives what poll found (its
// revents), or -1 when the wait itself fails.
int wait_for(int fd, short events, int ms)
{
    pollfd ready{fd, events, 0};
    while (poll(&ready, 1, ms) < 0) {
        if (errno != EINTR && errno != EAGAIN) {
            return -1;
        }
    }
    return ready.revents;
}

// Writes all of `text`, however slowly `fd` takes it. A write that takes
// nothing would take nothing forever: the device is full.
bool put(int fd, const char *text, size_t size)
{
    while (size > 0) {
        const ssize_t wrote = write(fd, text, size);
        if (wrote > 0) {
            text += wrote;
            size -= static_cast<size_t>(wrote);
        } else if (wrote == 0) {
            errno = ENOSPC;
            return false;
        } else if (errno != EINTR && (errno != EAGAIN || wait_for(fd, POLLOUT, -1) < 0)) {
            return false;
        }
    }
    return true;
}

// Reads exactly `size` bytes that are known to wait in `fd` into `to`.
bool read_exactly(int fd, char *to, size_t size)
{
    while (size > 0) {
        const ssize_t got = read(fd, to, size);
        if (got > 0) {
            to += got;
            size -= static_cast<size_t>(got);
        } else if (got == 0) {
            return true; // another reader was quicker: nothing left to take
        } else if (errno != EINTR && (errno != EAGAIN || wait_for(fd, POLLIN, -1) < 0)) {
            return false;
        }
    }
    return true;
}

// A terminal gives EIO, or out of line mode an empty read, once its other
// side has hung up; what was typed by then has already been read. Gives 0
// for the end, or -1 with `error` as errno when it is no hang-up.
ssize_t end_if_hung_up(int error)
{
    const int now = wait_for(STDIN_FILENO, POLLIN, 0);
    if (now >= 0 && (now & POLLHUP) != 0) {
        return 0;
    }
    if (now >= 0) {
        errno = error;
    }
    return -1;
}

// Learns what kind of input standard input is, and makes ready to read it.
// Only the error that means "not this kind" sends it on to another kind.
bool identify(input &in)
{
    struct stat given {};
    if (fstat(STDIN_FILENO, &given) != 0) {
        return false;
    }
    if (S_ISREG(given.st_mode) || S_ISBLK(given.st_mode)) {
        in.offset = lseek(STDIN_FILENO, 0, SEEK_CUR);
        if (in.offset != -1) {
            in.kind = input_kind::file;
            return true;
        }
        return errno == ESPIPE; // a file that cannot seek: a byte at a time
    }
    if (S_ISFIFO(given.st_mode)) {
        // Without a pipe of our own, a byte at a time.
        if (pipe2(in.copy, O_CLOEXEC) == 0) {
            in.kind = input_kind::pipe;
        }
        return true;
    }
    if (S_ISSOCK(given.st_mode)) {
        socklen_t size = sizeof in.type;
        if (getsockopt(STDIN_FILENO, SOL_SOCKET, SO_TYPE, &in.type, &size) != 0) {
            return false;
        }
        if (in.type != SOCK_STREAM) {
            in.kind = input_kind::messages;
            return true;
        }
        // A peek offset, set by another holder of the socket, would make
        // MSG_PEEK show other bytes than a read takes: then a byte at a time.
        int peek_offset = -1;
        size = sizeof peek_offset;
        if (getsockopt(STDIN_FILENO, SOL_SOCKET, SO_PEEK_OFF, &peek_offset, &size) != 0) {
            if (errno != EOPNOTSUPP && errno != ENOPROTOOPT) {
                return false;
            }
            peek_offset = -1; // no peek offset on this kind of socket
        }
        if (peek_offset < 0) {
            in.kind = input_kind::stream;
        }
        return true;
    }
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) != 0) {
        // A terminal that has hung up refuses its settings: its input has
        // ended, and any read of it says so.
        if (errno == EIO && end_if_hung_up(EIO) == 0) {
            in.kind = input_kind::lines;
            return true;
        }
        return errno == ENOTTY || errno == EINVAL; // another device
    }
    // A master has the settings of its terminal, but reads from it are raw.
    unsigned number = 0;
    if (ioctl(STDIN_FILENO, TIOCGPTN, &number) == 0) {
        in.master = true;
        return true;
    }
    if (errno != ENOTTY && errno != EINVAL) {
        return false;
    }
    // Line mode is ICANON without EXTPROC; with EXTPROC the kernel edits
    // nothing, and a read gives whatever was typed ahead.
    if ((mode.c_lflag & ICANON) != 0 && (mode.c_lflag & EXTPROC) == 0) {
        in.kind = input_kind::lines;
    } else {
        in.kind = input_kind::keys;
        // With MIN > 1 and TIME 0, poll waits for MIN keys, though one
        // would do: look again every so often.
        in.wait_ms = mode.c_cc[VMIN] > 1 && mode.c_cc[VTIME] == 0 ? 100 : -1;
    }
    return true;
}

ssize_t look_at_file(input &in)
{
    return pread(STDIN_FILENO, buffer, sizeof buffer, in.offset);
}

// tee(2) copies what waits in the pipe into ours without taking it. Where
// the system refuses that before it has ever worked, the pipe is read a
// byte at a time, and the scan goes on from where it stands.
ssize_t look_into_pipe(input &in)
{
    const ssize_t seen = tee(STDIN_FILENO, in.copy[1], sizeof buffer, SPLICE_F_NONBLOCK);
    if (seen < 0) {
        if (!in.looked && (errno == ENOSYS || errno == EINVAL || errno == EPERM)) {
            in.kind = input_kind::bytes;
            errno = EINTR; // look again, the other way
        }
        return -1;
    }
    in.looked = true;
    // Our own pipe holds exactly what was seen; a short read there is a fault.
    return read_exactly(in.copy[0], buffer, static_cast<size_t>(seen)) ? seen : -1;
}

ssize_t peek_at_stream()
{
    return recv(STDIN_FILENO, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
}

ssize_t read_terminal(const input &in)
{
    const ssize_t got = read(STDIN_FILENO, buffer, in.kind == input_kind::lines ? sizeof buffer : 1);
    if (got < 0 && errno == EIO) {
        return end_if_hung_up(EIO);
    }
    if (got == 0 && in.kind == input_kind::keys) {
        // Out of line mode an empty read is no key yet (MIN 0), unless the
        // terminal has hung up.
        return end_if_hung_up(EAGAIN);
    }
    return got;
}

// Gives back the mapping that a long message was received into, if any.
void drop_room(input &in)
{
    if (in.seen != buffer) {
        const int error = errno;
        (void)munmap(in.seen, in.room);
        in.seen = buffer;
        errno = error;
    }
}

// Whether standard input, a socket, is shut for reading: 1 or 0, or -1 when
// poll fails.
int shut_for_reading()
{
    const int now = wait_for(STDIN_FILENO, POLLRDHUP, 0);
    return now < 0 ? -1 : static_cast<int>((now & POLLRDHUP) != 0);
}

// One message, followed by the line end that it stands for. Only an empty
// queue on a socket shut for reading is the end; an empty message is an
// empty line.
ssize_t receive_message(input &in)
{
    const ssize_t size = recv(STDIN_FILENO, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (size < 0 && errno == EAGAIN && in.type != SOCK_SEQPACKET) {
        // Nothing queued: the end, if a datagram socket is shut for reading.
        const int shut = shut_for_reading();
        if (shut != 0) {
            return shut < 0 ? -1 : 0;
        }
        errno = EAGAIN;
    }
    if (size < 0) {
        return -1;
    }
    if (size == 0 && in.type == SOCK_SEQPACKET) {
        // A sequenced-packet socket gives nothing both for an empty message
        // and at its end: the end when it is shut and holds nothing more.
        int queued = 0;
        if (ioctl(STDIN_FILENO, FIONREAD, &queued) != 0) {
            return -1;
        }
        const int shut = queued == 0 ? shut_for_reading() : 0;
        if (shut != 0) {
            return shut < 0 ? -1 : 0;
        }
    }
    const auto length = static_cast<size_t>(size);
    if (length >= sizeof buffer) {
        in.room = length + 1;
        void *room = mmap(nullptr, in.room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (room == MAP_FAILED) {
            return -1;
        }
        in.seen = static_cast<char *>(room);
    }
    const ssize_t got = recv(STDIN_FILENO, in.seen, length, MSG_DONTWAIT);
    if (got < 0) {
        drop_room(in); // EAGAIN: another reader took it; wait for the next one
        return -1;
    }
    in.seen[got] = '\n';
    return got + 1;
}

// A read of one byte; where a master's terminal has closed and nothing is
// left to read, EIO is its end.
ssize_t read_byte(const input &in)
{
    const ssize_t got = read(STDIN_FILENO, buffer, 1);
    if (got < 0 && errno == EIO && in.master) {
        const int now = wait_for(STDIN_FILENO, POLLIN, 0);
        if (now < 0) {
            return -1; // the wait's own failure
        }
        if ((now & (POLLHUP | POLLIN)) == POLLHUP) {
            return 0;
        }
        errno = EIO;
    }
    return got;
}

// Shows what waits in standard input, at in.seen, and gives its size: 0 at
// the end of input, -1 with errno set when it fails (EINTR: look again;
// EAGAIN: wait, then look again).
ssize_t look(input &in)
{
    switch (in.kind) {
    case input_kind::file:
        return look_at_file(in);
    case input_kind::pipe:
        return look_into_pipe(in);
    case input_kind::stream:
        return peek_at_stream();
    case input_kind::lines:
    case input_kind::keys:
        return read_terminal(in);
    case input_kind::messages:
        return receive_message(in);
    case input_kind::bytes:
        break;
    }
    return read_byte(in);
}

// Takes the first `size` bytes of what the last look showed: the rest stays
// for the next reader, where the kind allows that.
bool take(input &in, size_t size)
{
    switch (in.kind) {
    case input_kind::file:
        in.offset += static_cast<off_t>(size);
        return true;
    case input_kind::pipe:
    case input_kind::stream:
        return read_exactly(STDIN_FILENO, buffer, size);
    case input_kind::messages:
        drop_room(in); // the message went when it was received
        return true;
    case input_kind::lines:
    case input_kind::keys:
    case input_kind::bytes:
        break;
    }
    return true; // the look took it already
}

// Takes the answer from standard input in the way its kind allows, chosen
// once from what it is and how it is set. False when it cannot be read.
bool take_answer(int_scan &scan)
{
    input in;
    bool read = identify(in);
    while (read && scan.stage != int_scan::ended) {
        const ssize_t seen = look(in);
        if (seen > 0) {
            read = take(in, scan_int(scan, in.seen, static_cast<size_t>(seen)));
        } else if (seen == 0) {
            scan_end(scan);
        } else if (errno != EINTR) {
            read = errno == EAGAIN && wait_for(STDIN_FILENO, POLLIN, in.wait_ms) >= 0;
        }
    }
    // A file's offset goes once to just after the number, before the answer
    // is written; if that fails, nothing was taken.
    if (read && in.kind == input_kind::file) {
        read = lseek(STDIN_FILENO, in.offset, SEEK_SET) != -1;
    }
    const int error = errno;
    for (const int fd : in.copy) {
        if (fd >= 0) {
            (void)close(fd);
        }
    }
    errno = error;
    return read;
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
    // Some file systems report a failed write only when the file is closed.
    // An interrupted close has still closed it, with the answer written.
    if (close(STDOUT_FILENO) != 0 && errno != EINTR) {
        return fail("write error");
    }
    return EXIT_SUCCESS;
}
