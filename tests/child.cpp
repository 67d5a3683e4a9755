#include "child.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace child {
namespace {

// A run that has not ended after this long is taken as hanging.
constexpr int patience_ms = 120000;

[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Tests may be started with standard streams closed (CI has no stdin). Keep
// 0, 1 and 2 taken so that no pipe of ours lands on them.
const bool standard_streams_open = [] {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && open("/dev/null", O_RDWR) == -1) {
            return false;
        }
    }
    // A write to a pipe whose child has gone must fail, not kill the tests.
    (void)std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

std::vector<std::string> split(const char *words)
{
    std::vector<std::string> out;
    std::string word;
    for (const char *p = words; *p != '\0'; ++p) {
        if (*p == ' ') {
            if (!word.empty()) {
                out.push_back(word);
            }
            word.clear();
        } else {
            word += *p;
        }
    }
    if (!word.empty()) {
        out.push_back(word);
    }
    return out;
}

void close_if_open(int &fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

} // namespace

std::string program()
{
    const char *path = std::getenv("USERINPUT_PROGRAM");
    if (path == nullptr || *path == '\0') {
        throw std::runtime_error("USERINPUT_PROGRAM names no program to test");
    }
    return path;
}

std::vector<char *> c_argv(std::vector<std::string> &words)
{
    std::vector<char *> argv(words.size() + 1, nullptr);
    std::transform(words.begin(), words.end(), argv.begin(), [](std::string &w) { return w.data(); });
    return argv;
}

std::vector<std::string> command()
{
    std::vector<std::string> argv;
    if (const char *wrapper = std::getenv("USERINPUT_WRAPPER")) {
        argv = split(wrapper);
    }
    argv.push_back(program());
    return argv;
}

result run(const setup &s)
{
    if (!standard_streams_open) {
        throw std::runtime_error("cannot open /dev/null");
    }
    std::vector<std::string> words = s.argv.empty() ? command() : s.argv;
    words.insert(words.end(), s.args.begin(), s.args.end());
    std::vector<char *> argv = c_argv(words);

    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if ((s.in == piped && pipe2(in, O_CLOEXEC) != 0) || (s.out == piped && pipe2(out, O_CLOEXEC) != 0) ||
        pipe2(err, O_CLOEXEC) != 0) {
        fail("pipe");
    }
    const int child_in = s.in == piped ? in[0] : s.in;
    const int child_out = s.out == piped ? out[1] : s.out;

    const pid_t pid = fork();
    if (pid == -1) {
        fail("fork");
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        if (child_in == closed) {
            close(0);
        } else if (dup2(child_in, 0) == -1) {
            _exit(126);
        }
        if (child_out == closed) {
            close(1);
        } else if (dup2(child_out, 1) == -1) {
            _exit(126);
        }
        if (dup2(err[1], 2) == -1) {
            _exit(126);
        }
        (void)std::signal(SIGPIPE, s.ignore_sigpipe ? SIG_IGN : SIG_DFL);
        (void)std::signal(SIGINT, SIG_DFL);
        if (s.file_size_limit >= 0) {
            const auto limit = static_cast<rlim_t>(s.file_size_limit);
            const rlimit r{limit, limit};
            setrlimit(RLIMIT_FSIZE, &r);
            (void)std::signal(SIGXFSZ, SIG_IGN);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }

    close_if_open(in[0]);
    close_if_open(out[1]);
    close_if_open(err[1]);
    if (s.in == piped && s.input.empty() && !s.hold_input) {
        close_if_open(in[1]);
    }

    result r;
    std::size_t fed = 0;
    char buffer[65536];
    while (out[0] >= 0 || err[0] >= 0) {
        pollfd fds[3];
        nfds_t n = 0;
        const bool feeding = in[1] >= 0 && fed < s.input.size();
        if (feeding) {
            fds[n++] = {in[1], POLLOUT, 0};
        }
        const nfds_t first_reader = n;
        for (const int fd : {out[0], err[0]}) {
            if (fd >= 0) {
                fds[n++] = {fd, POLLIN, 0};
            }
        }
        const int ready = poll(fds, n, patience_ms);
        if (ready == -1 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            r.hung = true;
            kill(pid, SIGKILL);
            break;
        }
        if (feeding && fds[0].revents != 0) {
            const ssize_t w = write(in[1], s.input.data() + fed, s.input.size() - fed);
            if (w > 0) {
                fed += static_cast<std::size_t>(w);
            }
            // The child may well stop reading early; that is its right.
            if (w < 0 || (fed == s.input.size() && !s.hold_input)) {
                close_if_open(in[1]);
            }
        }
        for (nfds_t i = first_reader; i < n; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                (fds[i].fd == out[0] ? r.out : r.err).append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close_if_open(fds[i].fd == out[0] ? out[0] : err[0]);
            }
        }
    }
    close_if_open(in[1]);
    close_if_open(out[0]);
    close_if_open(err[0]);
    while (waitpid(pid, &r.status, 0) == -1) {
        if (errno != EINTR) {
            fail("waitpid");
        }
    }
    return r;
}

result run(const std::string &input)
{
    setup s;
    s.input = input;
    return run(s);
}

std::string dialogue(const std::string &age)
{
    return "Hi, how old are you?You are " + age + " years old";
}

void expect_dialogue(const result &r, const std::string &age)
{
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.out, dialogue(age));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(describe(r.status), "exit 0");
}

namespace {

void write_all(int fd, const char *data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t w = write(fd, data + done, size - done);
        if (w <= 0) {
            fail("write");
        }
        done += static_cast<std::size_t>(w);
    }
}

int new_file()
{
    char name[] = "/tmp/userinput-test-XXXXXX";
    const int fd = mkostemp(name, O_CLOEXEC);
    if (fd == -1) {
        fail("mkstemp");
    }
    unlink(name);
    return fd;
}

int rewound(int fd)
{
    if (lseek(fd, 0, SEEK_SET) != 0) {
        fail("lseek");
    }
    return fd;
}

} // namespace

int file_with(const std::string &content)
{
    const int fd = new_file();
    write_all(fd, content.data(), content.size());
    return rewound(fd);
}

int file_of(char filler, std::size_t count, const std::string &tail)
{
    const int fd = new_file();
    const std::string piece(1 << 20, filler);
    for (std::size_t left = count; left > 0;) {
        const std::size_t n = left < piece.size() ? left : piece.size();
        write_all(fd, piece.data(), n);
        left -= n;
    }
    write_all(fd, tail.data(), tail.size());
    return rewound(fd);
}

std::string describe(int status)
{
    if (WIFEXITED(status)) {
        return "exit " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return std::string("signal ") + strsignal(WTERMSIG(status));
    }
    return "status " + std::to_string(status);
}

} // namespace child
