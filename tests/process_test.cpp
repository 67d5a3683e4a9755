// The built program as a process: exact bytes out, nothing on standard error,
// the exit status, exactly what it leaves for the next reader of each kind
// of input, how it waits, and how it reports failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/loop.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "child.h"
#include "grammar.h"

namespace {

using namespace std::chrono_literals;
using child::expect_dialogue;
using child::rest_of;

using child::question;

using child::source;

void set_nonblocking(int fd)
{
    ASSERT_EQ(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), 0);
}

// Room for the largest input a test puts into a pipe or a socket at once.
constexpr int room = 1 << 20;

struct input_kind {
    const char *name;                   // cppcheck-suppress unusedStructMember ; the test's name
    std::function<void(source &)> make; // an empty source of this kind
    // Read a byte at a time, the byte that ended the number goes too.
    bool takes_the_ending_byte = false;
    std::vector<child::refusal> refuse = {}; // what the system refuses the program
};

void pipe_source(source &s)
{
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(p[0], F_SETPIPE_SZ, room), room);
    s.reader = p[0];
    s.writer = p[1];
}

void socket_source(source &s)
{
    int p[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, p), 0);
    s.reader = p[0];
    s.writer = p[1];
}

// The same source, set to non-blocking.
std::function<void(source &)> without_blocking(void (*make)(source &))
{
    return [make](source &s) {
        make(s);
        set_nonblocking(s.reader);
    };
}

// The kinds of input that a reader may have to wait on, and whose next reader
// gets exactly what the answer left.
const std::vector<input_kind> streams = {
    {"pipe", pipe_source},
    {"non-blocking pipe", without_blocking(pipe_source)},
    {"FIFO",
     [](source &s) {
         char dir[] = "/tmp/userinput-fifo-XXXXXX";
         ASSERT_NE(mkdtemp(dir), nullptr);
         const std::string path = std::string(dir) + "/fifo";
         ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         s.reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         s.writer = open(path.c_str(), O_WRONLY | O_CLOEXEC);
         unlink(path.c_str());
         rmdir(dir);
         ASSERT_GE(s.reader, 0);
         ASSERT_GE(s.writer, 0);
         ASSERT_EQ(fcntl(s.reader, F_SETFL, O_RDONLY), 0);
         ASSERT_EQ(fcntl(s.reader, F_SETPIPE_SZ, room), room);
     }},
    // Where the system refuses tee(2), as a strict seccomp policy may.
    {"pipe, tee refused", pipe_source, true, {{child::call::tee, ENOSYS}}},
    {"stream socket", socket_source},
    {"non-blocking stream socket", without_blocking(socket_source)},
    // A receive timeout makes a wait that a stop and continue interrupts.
    {"stream socket with a receive timeout",
     [](source &s) {
         socket_source(s);
         const timeval timeout{30, 0};
         ASSERT_EQ(setsockopt(s.reader, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout), 0);
     }},
    // Another holder of the socket has set a peek offset: a peek would show
    // other bytes than a read takes.
    {"stream socket with a peek offset",
     [](source &s) {
         socket_source(s);
         const int offset = 1;
         ASSERT_EQ(setsockopt(s.reader, SOL_SOCKET, SO_PEEK_OFF, &offset, sizeof offset), 0);
     },
     true},
};

// The same for every kind, a file included, which holds its input from the
// start (see write_input).
const std::vector<input_kind> kinds = [] {
    std::vector<input_kind> all = streams;
    all.push_back({"file", [](source &s) { s.reader = child::file_with(""); }});
    return all;
}();

void PrintTo(const input_kind &kind, std::ostream *os)
{
    *os << kind.name;
}

// Puts `input` where the reader will find it.
void write_input(source &s, const std::string &input)
{
    if (s.writer >= 0) {
        child::write_all(s.writer, input);
    } else {
        child::write_all(s.reader, input);
        ASSERT_EQ(lseek(s.reader, 0, SEEK_SET), 0);
    }
}

// The program, set up to read `s` as a kind of input.
child::setup reading(const source &s, const input_kind &kind)
{
    child::setup run;
    run.in = s.reader;
    run.refuse = kind.refuse;
    return run;
}

class EveryKind : public testing::TestWithParam<input_kind> {};

TEST_P(EveryKind, AnswersTheGrammarAndLeavesExactlyTheRest)
{
    for (const auto &r : grammar::rows) {
        SCOPED_TRACE("input \"" + grammar::shown(r.input) + "\"");
        source s;
        GetParam().make(s);
        const int flags = fcntl(s.reader, F_GETFL);
        write_input(s, r.input);
        s.end_input();
        expect_dialogue(child::run(reading(s, GetParam())), std::to_string(r.value));
        EXPECT_EQ(fcntl(s.reader, F_GETFL), flags);
        const std::size_t taken =
            std::min(r.input.size(), r.taken + (GetParam().takes_the_ending_byte ? 1 : 0));
        EXPECT_EQ(grammar::shown(rest_of(s.reader)), grammar::shown(r.input.substr(taken)));
    }
}

TEST_P(EveryKind, RunsOnOneInputTakeTurns)
{
    // What the first run leaves is the second run's answer, also when it lies
    // beyond the first block of a file or the first look into a pipe. Where
    // the byte that ended the first number goes with it, the second run may
    // answer otherwise.
    struct turns_case {
        std::string input;
        std::string first;
        std::string second;
        std::string rest;
        std::string second_a_byte_later;
        std::string rest_a_byte_later;
    };
    const std::string lines(100'000, '\n');
    const std::vector<turns_case> cases = {
        {"30\n40\n", "30", "40", "\n", "40", ""},
        {"30 40 50", "30", "40", " 50", "40", "50"},
        {"\n\n1\n\n2\nthird\n", "1", "2", "\nthird\n", "2", "third\n"},
        {"30x40\nrest\n", "30", "0", "x40\nrest\n", "40", "rest\n"},
        {std::string(100'000, ' ') + "7" + lines + "-8x", "7", "-8", "x", "-8", ""},
        // The first look into a file does not reach its end.
        {"30 40" + lines + "50\n", "30", "40", lines + "50\n", "40", lines.substr(1) + "50\n"},
    };
    const bool later = GetParam().takes_the_ending_byte;
    for (const auto &c : cases) {
        SCOPED_TRACE("input \"" + grammar::shown(c.input.substr(0, 40)) + "\"");
        source s;
        GetParam().make(s);
        write_input(s, c.input);
        s.end_input();
        expect_dialogue(child::run(reading(s, GetParam())), c.first);
        expect_dialogue(child::run(reading(s, GetParam())), later ? c.second_a_byte_later : c.second);
        EXPECT_EQ(grammar::shown(rest_of(s.reader)), grammar::shown(later ? c.rest_a_byte_later : c.rest));
    }
}

INSTANTIATE_TEST_SUITE_P(Input, EveryKind, testing::ValuesIn(kinds), child::row_name);

class EveryStream : public testing::TestWithParam<input_kind> {};

TEST_P(EveryStream, WaitsAsleepForAnAnswerThatComesInPieces)
{
    // Part of the answer is there at the start, the rest comes later: the
    // run waits for it without using the processor, takes the whole number
    // and leaves its descriptor as it found it.
    source s;
    GetParam().make(s);
    const int flags = fcntl(s.reader, F_GETFL);
    write_input(s, " 3");
    child::process p(reading(s, GetParam()));
    ASSERT_TRUE(p.wait_for_output(question));
    std::this_thread::sleep_for(100ms);
    child::expect_asleep(p);
    write_input(s, "0");
    std::this_thread::sleep_for(100ms);
    write_input(s, "1\nrest");
    s.end_input();
    expect_dialogue(p.finish(), "301");
    EXPECT_EQ(fcntl(s.reader, F_GETFL), flags);
    EXPECT_EQ(rest_of(s.reader), GetParam().takes_the_ending_byte ? "rest" : "\nrest");
}

TEST_P(EveryStream, StoppedAndContinuedWhileWaiting)
{
    // A job stopped and resumed during the wait (Ctrl-Z, fg) goes on waiting.
    source s;
    GetParam().make(s);
    child::process p(reading(s, GetParam()));
    ASSERT_TRUE(p.wait_for_output(question));
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(kill(p.pid(), SIGSTOP), 0);
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(kill(p.pid(), SIGCONT), 0);
    std::this_thread::sleep_for(50ms);
    write_input(s, "30\n");
    s.end_input();
    expect_dialogue(p.finish(), "30");
}

INSTANTIATE_TEST_SUITE_P(Input, EveryStream, testing::ValuesIn(streams), child::row_name);

TEST(Answers, ArgumentsChangeNothing)
{
    const std::vector<std::vector<std::string>> argument_lists = {
        {"--help"}, {"--version"}, {"-"}, {"40"}, {"%d%n%s", "-x", ""},
    };
    for (const auto &args : argument_lists) {
        SCOPED_TRACE(args.front());
        child::setup s;
        s.args = args;
        s.input = "30\n";
        expect_dialogue(child::run(s), "30");
    }
}

TEST(Unread, TheNextCommandInAPipelineGetsTheRest)
{
    // printf '30x' | { userinput; cat; }
    child::setup s;
    s.argv = child::in_shell(R"("$@"; exec cat)");
    s.input = "30x";
    const child::result r = child::run(s);
    EXPECT_EQ(r.out, child::dialogue("30") + "x");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(child::describe(r.status), "exit 0");
}

TEST(Unread, FileOffsetIsSetBeforeTheAnswerIsWritten)
{
    // Killed by a file size limit while it writes the answer: the offset of
    // its input is already right after the number. Its output goes to the
    // end of a file that already holds a page, so that only its answer meets
    // the limit, not the small files a wrapper such as valgrind writes.
    struct killed_case {
        std::string input;
        off_t offset;
    };
    const std::vector<killed_case> cases = {
        {"  30 rest\n", 4},
        {std::string(100'000, ' ') + "7\nrest\n", 100'001},
    };
    const std::string page(4096, '.');
    const auto limit = static_cast<off_t>(page.size() + question.size());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        const int in = child::file_with(c.input);
        const int out = child::file_with(page);
        ASSERT_EQ(lseek(out, 0, SEEK_END), static_cast<off_t>(page.size()));
        child::setup s;
        s.in = in;
        s.out = out;
        s.file_size_limit = static_cast<long>(limit);
        s.ignore_sigxfsz = false;
        const child::result r = child::run(s);
        EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGXFSZ) << child::describe(r.status);
        EXPECT_EQ(lseek(in, 0, SEEK_CUR), c.offset);
        EXPECT_EQ(lseek(out, 0, SEEK_END), limit);
        close(in);
        close(out);
    }
}

TEST(Unread, FileOffsetsBeyondFourGigabytes)
{
    // A sparse file read from an offset past what 32 bits can count.
    const off_t far = off_t{5} << 30;
    const int in = child::file_with("");
    ASSERT_EQ(pwrite(in, "  42 rest", 9, far), 9);
    ASSERT_EQ(lseek(in, far, SEEK_SET), far);
    child::setup s;
    s.in = in;
    expect_dialogue(child::run(s), "42");
    EXPECT_EQ(lseek(in, 0, SEEK_CUR), far + 4);
    close(in);
}

// A loop device over a small file, for a block device as standard input;
// needs root.
struct loop_device {
    int fd = -1;
    int backing = -1;

    explicit loop_device(const std::string &content)
    {
        backing = child::file_with(content);
        const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0) {
            return;
        }
        for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
            const int n = ioctl(control, LOOP_CTL_GET_FREE);
            if (n < 0) {
                break;
            }
            const int device = open(("/dev/loop" + std::to_string(n)).c_str(), O_RDONLY | O_CLOEXEC);
            if (device >= 0 && ioctl(device, LOOP_SET_FD, backing) == 0) {
                fd = device;
            } else if (device >= 0) {
                close(device);
            }
        }
        close(control);
    }
    loop_device(const loop_device &) = delete;
    loop_device &operator=(const loop_device &) = delete;
    ~loop_device()
    {
        if (fd >= 0) {
            ioctl(fd, LOOP_CLR_FD, 0);
            close(fd);
        }
        close(backing);
    }
};

TEST(Unread, BlockDeviceOffsetEndsRightAfterTheNumber)
{
    std::string content = "  42 rest\n";
    content.resize(1 << 16, '\0');
    loop_device loop(content);
    if (loop.fd < 0) {
        const std::string why =
            std::string("no loop device could be set up (needs root): ") + std::strerror(errno);
        if (!child::setting("USERINPUT_NO_SKIPS").empty()) {
            FAIL() << why;
        }
        GTEST_SKIP() << why;
    }
    struct stat st {};
    ASSERT_EQ(fstat(loop.fd, &st), 0);
    ASSERT_TRUE(S_ISBLK(st.st_mode));
    child::setup s;
    s.in = loop.fd;
    expect_dialogue(child::run(s), "42");
    EXPECT_EQ(lseek(loop.fd, 0, SEEK_CUR), 4);
    char rest[6] = {};
    ASSERT_EQ(read(loop.fd, rest, 5), 5);
    EXPECT_STREQ(rest, " rest");
}

TEST(Unread, OtherDevicesAreReadAByteAtATime)
{
    struct device_case {
        const char *path;
        std::string age;
    };
    const device_case cases[] = {
        {"/dev/null", "0"}, // the end of input at once
        {"/dev/zero", "0"}, // a NUL, which cannot begin a number
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const int fd = open(c.path, O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        child::setup s;
        s.in = fd;
        expect_dialogue(child::run(s), c.age);
        close(fd);
    }
}

TEST(Unread, PseudoTerminalMasterIsReadAByteAtATime)
{
    // A master shows its terminal's settings, but what is written on the
    // terminal reaches it raw, all at once: it is read a byte at a time.
    // Once the terminal has closed and all is read, that is the end.
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    termios mode{};
    ASSERT_EQ(tcgetattr(terminal, &mode), 0);
    cfmakeraw(&mode);
    ASSERT_EQ(tcsetattr(terminal, TCSANOW, &mode), 0);
    child::write_all(terminal, "30\n40\n12");
    child::setup s;
    s.in = master;
    expect_dialogue(child::run(s), "30");
    expect_dialogue(child::run(s), "40");
    close(terminal);
    expect_dialogue(child::run(s), "12");
    close(master);
}

// How a packet socket's input ends, if it does.
enum class ending {
    none,          // the sender stays and may send more
    sender_closed, // the sender has closed its end
    sender_shut,   // the sender has shut its writing side, and keeps the socket
    reader_shut,   // the socket's reading side is shut, by another holder
};

// Messages on a packet socket: sends them, ends the input as `how` says,
// runs the program once for each expected answer, and gives the messages
// that are left.
std::vector<std::string> answer_messages(int type, bool nonblocking, const std::vector<std::string> &messages,
                                         const std::vector<std::string> &answers, ending how = ending::none,
                                         const std::vector<child::refusal> &refuse = {})
{
    int p[2];
    EXPECT_EQ(socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, p), 0);
    const int big = 1 << 20;
    (void)setsockopt(p[1], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    if (nonblocking) {
        set_nonblocking(p[0]);
    }
    const int flags = fcntl(p[0], F_GETFL);
    for (const auto &m : messages) {
        EXPECT_EQ(send(p[1], m.data(), m.size(), 0), static_cast<ssize_t>(m.size()));
    }
    if (how == ending::sender_closed) {
        close(p[1]);
        p[1] = -1;
    } else if (how == ending::sender_shut) {
        EXPECT_EQ(shutdown(p[1], SHUT_WR), 0);
    } else if (how == ending::reader_shut) {
        EXPECT_EQ(shutdown(p[0], SHUT_RD), 0);
    }
    for (const auto &age : answers) {
        child::setup s;
        s.in = p[0];
        s.refuse = refuse;
        const child::result r = child::run(s);
        if (refuse.empty()) {
            expect_dialogue(r, age);
        } else {
            EXPECT_EQ(r.out, question);
            child::expect_diagnostic(r.err, "read error", refuse.front().error);
            EXPECT_EQ(child::describe(r.status), "exit 1");
        }
    }
    EXPECT_EQ(fcntl(p[0], F_GETFL), flags);
    std::vector<std::string> left = child::messages_left(p[0]);
    close(p[0]);
    if (p[1] >= 0) {
        close(p[1]);
    }
    return left;
}

using lines = std::vector<std::string>;

TEST(Packets, EachMessageIsOneLine)
{
    struct packet_case {
        const char *name;
        lines messages;
        lines answers;
        lines left;
    };
    const std::string long_message = std::string(100'000, ' ') + "5";
    const std::vector<packet_case> cases = {
        {"one answer a message", {"30\n", "40\n", "50\n"}, {"30", "40"}, {"50\n"}},
        {"the end of a message ends the number", {"3", "0\n"}, {"3", "0"}, {}},
        {"the rest of the message goes", {"30 and more\n", "40 x", "z"}, {"30", "40"}, {"z"}},
        {"empty messages are empty lines", {"", "  ", "\n", "", "-42\n", "7"}, {"-42"}, {"7"}},
        {"a sign alone in its message", {"-", "5"}, {"0"}, {"5"}},
        {"a message longer than a buffer", {long_message, "6"}, {"5", "6"}, {}},
    };
    for (const int type : {SOCK_SEQPACKET, SOCK_DGRAM}) {
        for (const bool nonblocking : {false, true}) {
            for (const auto &c : cases) {
                SCOPED_TRACE(std::string(type == SOCK_DGRAM ? "datagrams" : "sequenced packets") +
                             (nonblocking ? ", non-blocking: " : ": ") + c.name);
                EXPECT_EQ(answer_messages(type, nonblocking, c.messages, c.answers), c.left);
            }
        }
    }
}

TEST(Packets, TheEndOfInput)
{
    // What was sent before the end is answered, empty messages in front of
    // it included; then the end gives 0, at once.
    struct end_case {
        const char *name;
        int type;
        ending how;
        lines messages;
        lines answers;
    };
    const end_case cases[] = {
        {"sender closed", SOCK_SEQPACKET, ending::sender_closed, {"", "12\n"}, {"12", "0", "0"}},
        {"sender closed, nothing sent", SOCK_SEQPACKET, ending::sender_closed, {}, {"0"}},
        {"sender closed, empty messages first",
         SOCK_SEQPACKET,
         ending::sender_closed,
         {"", "", "5\n"},
         {"5", "0"}},
        {"sender shut, socket kept", SOCK_SEQPACKET, ending::sender_shut, {"7\n"}, {"7", "0"}},
        {"reading side shut", SOCK_SEQPACKET, ending::reader_shut, {"", "", "5\n"}, {"5", "0"}},
        {"reading side shut", SOCK_DGRAM, ending::reader_shut, {"", "", "5\n"}, {"5", "0"}},
        {"reading side shut, nothing sent", SOCK_DGRAM, ending::reader_shut, {}, {"0"}},
    };
    for (const auto &c : cases) {
        for (const bool nonblocking : {false, true}) {
            SCOPED_TRACE(std::string(c.type == SOCK_DGRAM ? "datagrams, " : "sequenced packets, ") + c.name +
                         (nonblocking ? ", non-blocking" : ""));
            EXPECT_EQ(answer_messages(c.type, nonblocking, c.messages, c.answers, c.how), lines{});
        }
    }
}

TEST(Packets, WaitsAsleepForTheFirstMessage)
{
    for (const int type : {SOCK_SEQPACKET, SOCK_DGRAM}) {
        SCOPED_TRACE(type == SOCK_DGRAM ? "datagrams" : "sequenced packets");
        int p[2];
        ASSERT_EQ(socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, p), 0);
        set_nonblocking(p[0]);
        child::setup s;
        s.in = p[0];
        child::process run(s);
        ASSERT_TRUE(run.wait_for_output(question));
        std::this_thread::sleep_for(100ms);
        child::expect_asleep(run);
        ASSERT_EQ(send(p[1], "", 0, 0), 0);
        std::this_thread::sleep_for(50ms);
        ASSERT_EQ(send(p[1], "30\n", 3, 0), 3);
        expect_dialogue(run.finish(), "30");
        EXPECT_NE(fcntl(p[0], F_GETFL) & O_NONBLOCK, 0);
        close(p[0]);
        close(p[1]);
    }
}

TEST(Output, NonBlockingOutputThatIsFullIsWaitedOn)
{
    // A slow reader: the pipe is full when the program starts, and is read
    // only a while later. Nothing is lost and nothing is reported.
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    set_nonblocking(p[1]);
    const int flags = fcntl(p[1], F_GETFL);
    std::string filler;
    for (;;) {
        const std::string block(4096, '.');
        const ssize_t w = write(p[1], block.data(), block.size());
        if (w < 0) {
            ASSERT_EQ(errno, EAGAIN);
            break;
        }
        filler.append(block, 0, static_cast<std::size_t>(w));
    }
    child::setup s;
    s.in = child::file_with("30\n");
    s.out = p[1];
    child::process run(s);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(fcntl(p[1], F_GETFL), flags);
    close(p[1]);
    const std::string out = child::read_to_end(p[0]);
    close(p[0]);
    const child::result r = run.finish();
    close(s.in);
    EXPECT_EQ(out, filler + child::dialogue("30"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(child::describe(r.status), "exit 0");
}

using child::expect_diagnostic;

TEST(Failures, QuestionThatCannotBeWrittenEndsTheRunUnanswered)
{
    // Standard input stays open with nothing on it: a program that waited
    // for an answer here would hang.
    struct write_case {
        const char *name;
        int out;
        int error;
    };
    int gone[2];
    ASSERT_EQ(pipe2(gone, O_CLOEXEC), 0);
    close(gone[0]);
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_NE(full, -1);
    const write_case cases[] = {
        {"full disk", full, ENOSPC},
        {"closed standard output", child::closed, EBADF},
        {"reader gone", gone[1], EPIPE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        child::setup s;
        s.out = c.out;
        s.hold_input = true;
        s.ignore_sigpipe = true;
        const child::result r = child::run(s);
        EXPECT_FALSE(r.hung);
        expect_diagnostic(r.err, "write error", c.error);
        EXPECT_EQ(child::describe(r.status), "exit 1");
    }
    close(full);
    close(gone[1]);
}

TEST(Failures, ReaderGoneWithDefaultSigpipeIsSignalDeath)
{
    int gone[2];
    ASSERT_EQ(pipe2(gone, O_CLOEXEC), 0);
    close(gone[0]);
    child::setup s;
    s.out = gone[1];
    s.hold_input = true;
    const child::result r = child::run(s);
    close(gone[1]);
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGPIPE) << child::describe(r.status);
}

TEST(Failures, AnswerThatCannotBeWritten)
{
    // Room for the question and not a byte more.
    const int out = child::file_with("");
    child::setup s;
    s.out = out;
    s.input = "30\n";
    s.file_size_limit = static_cast<long>(question.size());
    const child::result r = child::run(s);
    expect_diagnostic(r.err, "write error", EFBIG);
    EXPECT_EQ(child::describe(r.status), "exit 1");
    ASSERT_EQ(lseek(out, 0, SEEK_SET), 0);
    EXPECT_EQ(rest_of(out), question);
    close(out);
}

TEST(Failures, ReadErrorGivesNoAnswer)
{
    const int directory = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_NE(directory, -1);
    int unconnected = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_NE(unconnected, -1);
    struct read_case {
        const char *name;
        child::setup run;
        int error;
    };
    const auto on = [](int in) {
        child::setup s;
        s.in = in;
        return s;
    };
    // A terminal out of line mode that gives nothing until a key comes (MIN
    // 0), whose settings cannot be read: not to be taken for another device,
    // where an empty read would be the end.
    child::setup unreadable = on(child::terminal);
    unreadable.terminal_mode = [](termios &t) {
        t.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
    };
    unreadable.refuse = {{child::call::tcgetattr, EIO}};
    const read_case cases[] = {
        {"closed standard input", on(child::closed), EBADF},
        {"a directory", on(directory), EISDIR},
        {"a socket with no peer", on(unconnected), EINVAL},
        {"a terminal whose settings cannot be read", unreadable, EIO},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const child::result r = child::run(c.run);
        EXPECT_FALSE(r.hung);
        EXPECT_EQ(r.out, question);
        expect_diagnostic(r.err, "read error", c.error);
        EXPECT_EQ(child::describe(r.status), "exit 1");
    }
    close(directory);
    close(unconnected);
}

TEST(Failures, PacketQueueThatCannotBeMeasured)
{
    // An empty message, then the sender has closed: whether more waits
    // cannot be learnt, so nothing is taken for the end of input.
    EXPECT_EQ(answer_messages(SOCK_SEQPACKET, false, {"", "42"}, {"error"}, ending::sender_closed,
                              {{child::call::fionread, EIO}}),
              (lines{"", "42"}));
}

} // namespace
