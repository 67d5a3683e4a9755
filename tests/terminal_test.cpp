// The program on a pseudo-terminal, as a user at a console meets it, in line
// mode and out of it, blocking and not.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "child.h"

namespace {

using namespace std::chrono_literals;

const std::string question = "Hi, how old are you?";

struct terminal_setup {
    std::function<void(termios &)> mode; // changes to the terminal's settings
    bool nonblocking = false;            // O_NONBLOCK on the terminal
    int out = -1;                        // standard output elsewhere than the terminal
    bool ignore_sighup = false;          // live on when the terminal hangs up
};

// A child on the slave side of a new pseudo-terminal, its controlling
// terminal. The test keeps the slave open too, to look at it afterwards.
struct terminal {
    int master = -1;
    int slave = -1;
    pid_t pid = -1;
    int wait_status = -1;
    std::string screen; // every byte the terminal has shown so far

    explicit terminal(std::vector<std::string> argv, const terminal_setup &how = {})
    {
        std::vector<char *> words = child::c_argv(argv);
        const winsize size{24, 80, 0, 0};
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
            ADD_FAILURE() << "openpty failed";
            return;
        }
        termios mode{};
        tcgetattr(slave, &mode);
        if (how.mode) {
            how.mode(mode);
        }
        tcsetattr(slave, TCSANOW, &mode);
        if (how.nonblocking) {
            fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
        }
        pid = fork();
        if (pid == 0) {
            // Only async-signal-safe calls from here to exec.
            close(master);
            if (setsid() == -1 || ioctl(slave, TIOCSCTTY, 0) == -1 || dup2(slave, 0) == -1 ||
                dup2(how.out >= 0 ? how.out : slave, 1) == -1 || dup2(slave, 2) == -1) {
                _exit(126);
            }
            close(slave);
            (void)std::signal(SIGINT, SIG_DFL);
            (void)std::signal(SIGPIPE, SIG_DFL);
            (void)std::signal(SIGHUP, how.ignore_sighup ? SIG_IGN : SIG_DFL);
            execvp(words[0], words.data());
            _exit(127);
        }
    }

    ~terminal()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        for (const int fd : {master, slave}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    terminal(const terminal &) = delete;
    terminal &operator=(const terminal &) = delete;

    void type(const std::string &keys) const
    {
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Reads what the terminal shows until `want` has been shown, or, with an
    // empty `want`, until the program has ended. False if it never came.
    bool read_until(const std::string &want)
    {
        const auto deadline = std::chrono::steady_clock::now() + child::patience();
        while (want.empty() || screen.find(want) == std::string::npos) {
            const bool ended = want.empty() && reap(false);
            // Whatever is shown by now, and then, if it has ended, all of it.
            while (show(ended ? 0 : 20)) {
            }
            if (ended) {
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
        }
        return true;
    }

    // The wait status once the program has ended.
    int status()
    {
        reap(true);
        return wait_status;
    }

    // Whether the program is still there, for instance waiting for input.
    bool running()
    {
        return !reap(false);
    }

    // Whether the slave is set as it was set before the program ran.
    void expect_unchanged(const termios &before, int flags_before) const
    {
        termios now{};
        ASSERT_EQ(tcgetattr(slave, &now), 0);
        EXPECT_EQ(now.c_iflag, before.c_iflag);
        EXPECT_EQ(now.c_oflag, before.c_oflag);
        EXPECT_EQ(now.c_cflag, before.c_cflag);
        EXPECT_EQ(now.c_lflag, before.c_lflag);
        for (std::size_t i = 0; i < NCCS; ++i) {
            EXPECT_EQ(now.c_cc[i], before.c_cc[i]) << "c_cc[" << i << "]";
        }
        EXPECT_EQ(fcntl(slave, F_GETFL), flags_before);
    }

  private:
    // Collects the child when it has ended (waiting for that if `block`).
    bool reap(bool block)
    {
        if (pid > 0 && waitpid(pid, &wait_status, block ? 0 : WNOHANG) == pid) {
            pid = -1;
        }
        return pid <= 0;
    }

    // Adds what the terminal shows within `ms` milliseconds; false if nothing.
    bool show(int ms)
    {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        screen.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
};

// The program twice in turn on one terminal.
std::vector<std::string> two_runs()
{
    std::vector<std::string> argv = {"/bin/sh", "-c", R"("$@"; "$@")", "sh"};
    const auto program = child::command();
    argv.insert(argv.end(), program.begin(), program.end());
    return argv;
}

TEST(Terminal, WholeDialogueOnScreen)
{
    terminal t(child::command());
    ASSERT_TRUE(t.read_until(question)) << t.screen;
    // Asked, and now waiting: nothing typed yet.
    EXPECT_EQ(t.screen, question);
    EXPECT_TRUE(t.running());

    t.type("30\r");
    ASSERT_TRUE(t.read_until("")) << t.screen;
    // The answer echoes after the question mark; Enter's line end puts the
    // sentence on the next line; nothing follows "old".
    EXPECT_EQ(t.screen, question + "30\r\nYou are 30 years old");
    EXPECT_EQ(child::describe(t.status()), "exit 0");
}

TEST(Terminal, EmptyLinesDoNotEndTheWait)
{
    terminal t(child::command());
    ASSERT_TRUE(t.read_until(question)) << t.screen;
    t.type("\r\r   \r");
    ASSERT_TRUE(t.read_until("   \r\n")) << t.screen;
    EXPECT_TRUE(t.running());
    t.type("  42\r");
    ASSERT_TRUE(t.read_until("")) << t.screen;
    EXPECT_EQ(t.screen, question + "\r\n\r\n   \r\n  42\r\nYou are 42 years old");
    EXPECT_EQ(child::describe(t.status()), "exit 0");
}

TEST(Terminal, InterruptDuringTheWaitEndsWithoutAnswer)
{
    terminal t(child::command());
    ASSERT_TRUE(t.read_until(question)) << t.screen;
    t.type("12\x03");
    ASSERT_TRUE(t.read_until("")) << t.screen;
    const int status = t.status();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << child::describe(status);
    EXPECT_EQ(t.screen.find("You are"), std::string::npos) << t.screen;
}

TEST(Terminal, EndOfInputTypedAtTheStartOfALine)
{
    terminal t(child::command());
    ASSERT_TRUE(t.read_until(question)) << t.screen;
    t.type("\r\x04");
    ASSERT_TRUE(t.read_until("")) << t.screen;
    EXPECT_EQ(t.screen, question + "\r\nYou are 0 years old");
    EXPECT_EQ(child::describe(t.status()), "exit 0");
}

// Reads from `fd` into `into` until it holds `want`; false if it never does.
bool read_pipe_until(int fd, std::string &into, const std::string &want)
{
    const auto deadline = std::chrono::steady_clock::now() + child::patience();
    while (into.find(want) == std::string::npos) {
        pollfd ready{fd, POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        if (poll(&ready, 1, 100) == 1) {
            char buffer[256];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) {
                return false;
            }
            into.append(buffer, static_cast<std::size_t>(got));
        }
    }
    return true;
}

TEST(Terminal, QuestionReachesAPipeBeforeTheWait)
{
    // userinput | tee log: the question must not sit in a buffer.
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    terminal_setup how;
    how.out = p[1];
    terminal t(child::command(), how);
    close(p[1]);
    std::string piped;
    ASSERT_TRUE(read_pipe_until(p[0], piped, question)) << piped;
    EXPECT_EQ(piped, question);
    EXPECT_TRUE(t.running());
    t.type("5\r");
    ASSERT_TRUE(t.read_until("")) << t.screen;
    piped += child::rest_of(p[0]);
    close(p[0]);
    EXPECT_EQ(piped, child::dialogue("5"));
    EXPECT_EQ(child::describe(t.status()), "exit 0");
}

// Two runs in turn on a terminal set up as `how`, with `keys` typed at once
// after the first question: the first run answers 30, the second 40, and
// the terminal's settings and flags are as they were.
void expect_turns(const terminal_setup &how, const std::string &keys)
{
    terminal t(two_runs(), how);
    termios before{};
    ASSERT_EQ(tcgetattr(t.slave, &before), 0);
    const int flags = fcntl(t.slave, F_GETFL);
    ASSERT_TRUE(t.read_until(question)) << t.screen;
    t.type(keys);
    ASSERT_TRUE(t.read_until("")) << t.screen;
    const auto first = t.screen.find("You are 30 years old");
    const auto second = t.screen.find("You are 40 years old");
    EXPECT_NE(first, std::string::npos) << t.screen;
    EXPECT_NE(second, std::string::npos) << t.screen;
    EXPECT_LT(first, second) << t.screen;
    EXPECT_EQ(child::describe(t.status()), "exit 0");
    t.expect_unchanged(before, flags);
}

TEST(Terminal, LineModeTakesTheLineAndKeepsLinesTypedAhead)
{
    // The first run takes its line, however long (longer than a small input
    // buffer, shorter than the terminal's line), the second the next one.
    // The same without blocking.
    for (const bool nonblocking : {false, true}) {
        SCOPED_TRACE(nonblocking ? "non-blocking" : "blocking");
        terminal_setup how;
        how.nonblocking = nonblocking;
        expect_turns(how, "30 and more" + std::string(3000, '.') + "\r40\r");
    }
}

struct key_mode {
    const char *name;
    std::function<void(termios &)> set;
};

// Out of line mode, with MIN and TIME as given.
std::function<void(termios &)> keys(cc_t min, cc_t time)
{
    return [min, time](termios &t) {
        t.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        t.c_cc[VMIN] = min;
        t.c_cc[VTIME] = time;
    };
}

// Settings a full-screen program or a script may leave a terminal in.
const std::vector<key_mode> key_modes = {
    {"stty -icanon min 1", keys(1, 0)},        {"stty raw", [](termios &t) { cfmakeraw(&t); }},
    {"stty -icanon min 0 time 0", keys(0, 0)}, {"stty -icanon min 0 time 1", keys(0, 1)},
    {"stty -icanon min 5 time 0", keys(5, 0)},
};

TEST(Terminal, OutOfLineModeNothingTypedAheadIsLost)
{
    // Each run takes its own number and the key that ended it, and nothing
    // more. The same without blocking.
    for (const auto &m : key_modes) {
        for (const bool nonblocking : {false, true}) {
            SCOPED_TRACE(std::string(m.name) + (nonblocking ? ", non-blocking" : ""));
            terminal_setup how;
            how.mode = m.set;
            how.nonblocking = nonblocking;
            expect_turns(how, "30\r40\r");
        }
    }
}

TEST(Terminal, OutOfLineModeWaitsForTheFirstKey)
{
    // Reads that come back empty before anything is typed are no answer.
    for (const auto &m : key_modes) {
        for (const bool nonblocking : {false, true}) {
            SCOPED_TRACE(std::string(m.name) + (nonblocking ? ", non-blocking" : ""));
            terminal_setup how;
            how.mode = m.set;
            how.nonblocking = nonblocking;
            terminal t(child::command(), how);
            ASSERT_TRUE(t.read_until(question)) << t.screen;
            std::this_thread::sleep_for(300ms);
            EXPECT_TRUE(t.running());
            t.type("7");
            std::this_thread::sleep_for(100ms);
            EXPECT_TRUE(t.running());
            t.type("\r");
            ASSERT_TRUE(t.read_until("")) << t.screen;
            EXPECT_NE(t.screen.find("You are 7 years old"), std::string::npos) << t.screen;
            EXPECT_EQ(child::describe(t.status()), "exit 0");
        }
    }
}

TEST(Terminal, HangUpOutOfLineModeEndsTheInput)
{
    // Reads come back empty both while nothing is typed (min 0 time 0) and
    // once the terminal has hung up; only the first is a wait. With SIGHUP
    // ignored, the program lives on after the hang-up and answers what was
    // typed by then, here to a pipe.
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    terminal_setup how;
    how.mode = key_modes[2].set;
    how.out = p[1];
    how.ignore_sighup = true;
    terminal t(child::command(), how);
    close(p[1]);
    std::string piped;
    ASSERT_TRUE(read_pipe_until(p[0], piped, question)) << piped;
    t.type("12");
    ASSERT_TRUE(t.read_until("12")) << t.screen;
    close(t.master);
    t.master = -1;
    ASSERT_TRUE(read_pipe_until(p[0], piped, " years old")) << piped;
    close(p[0]);
    EXPECT_EQ(piped, child::dialogue("12"));
    EXPECT_EQ(child::describe(t.status()), "exit 0");
}

} // namespace
