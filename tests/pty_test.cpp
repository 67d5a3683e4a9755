// The program on a pseudo-terminal, as a user at a console meets it.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child.h"

namespace {

using namespace std::chrono_literals;

constexpr auto patience = 60s;
const std::string question = "Hi, how old are you?";

// A child on the slave side of a new pseudo-terminal.
struct terminal {
    int master = -1;
    pid_t pid = -1;
    std::string screen; // every byte the terminal has shown so far

    // Starts `argv` with the terminal as its controlling terminal and as
    // its standard streams, or only standard input when `out` is given.
    explicit terminal(std::vector<std::string> argv, int out = -1)
    {
        std::vector<char *> words = child::c_argv(argv);
        pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            if (out >= 0 && dup2(out, 1) == -1) {
                _exit(126);
            }
            (void)std::signal(SIGINT, SIG_DFL);
            (void)std::signal(SIGPIPE, SIG_DFL);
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
        if (master >= 0) {
            close(master);
        }
    }

    terminal(const terminal &) = delete;
    terminal &operator=(const terminal &) = delete;

    void type(const std::string &keys) const
    {
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Reads what the terminal shows until `want` has been shown, or, with an
    // empty `want`, until the program has gone. False if it never came.
    bool read_until(const std::string &want)
    {
        return drain(master, screen, want);
    }

    // The wait status once the program has ended.
    int status()
    {
        int s = -1;
        waitpid(pid, &s, 0);
        pid = -1;
        return s;
    }

    // Whether the program is still there, for instance waiting for input.
    [[nodiscard]] bool running() const
    {
        int s = 0;
        return waitpid(pid, &s, WNOHANG) == 0;
    }

    static bool drain(int fd, std::string &into, const std::string &want)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (want.empty() || into.find(want) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0) {
                return false;
            }
            char buffer[4096];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                // The far side has closed (EIO on a master whose slave is gone).
                return want.empty();
            }
            into.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }
};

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

TEST(Terminal, QuestionReachesAPipeBeforeTheWait)
{
    // userinput | tee log: the question must not sit in a buffer.
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    terminal t(child::command(), p[1]);
    close(p[1]);
    std::string piped;
    ASSERT_TRUE(terminal::drain(p[0], piped, question)) << piped;
    EXPECT_EQ(piped, question);
    EXPECT_TRUE(t.running());
    t.type("5\r");
    ASSERT_TRUE(terminal::drain(p[0], piped, "")) << piped;
    close(p[0]);
    EXPECT_EQ(piped, child::dialogue("5"));
    EXPECT_EQ(child::describe(t.status()), "exit 0");
}

TEST(Terminal, RestOfLineDroppedLinesTypedAheadKept)
{
    // Two runs in turn on one terminal, everything typed at once: the first
    // takes its line, the second the next one.
    std::vector<std::string> argv = {"/bin/sh", "-c", R"("$0" "$@"; "$0" "$@")"};
    const auto program = child::command();
    argv.insert(argv.end(), program.begin(), program.end());
    terminal t(argv);
    ASSERT_TRUE(t.read_until(question)) << t.screen;
    // A line longer than a small input buffer, still dropped as a whole.
    t.type("30 and more" + std::string(3000, '.') + "\r40\r");
    ASSERT_TRUE(t.read_until("")) << t.screen;
    const auto first = t.screen.find("You are 30 years old");
    const auto second = t.screen.find("You are 40 years old");
    EXPECT_NE(first, std::string::npos) << t.screen;
    EXPECT_NE(second, std::string::npos) << t.screen;
    EXPECT_LT(first, second) << t.screen;
    EXPECT_EQ(child::describe(t.status()), "exit 0");
}

} // namespace
