#include "child.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace child {
namespace {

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

// Makes tee(2) fail with ENOSYS in this process and all it runs, for x86-64
// and i386 programs alike (an emulator's calls are the host's, x86-64 here).
// Only async-signal-safe calls: it runs between fork and exec.
bool refuse_tee()
{
    constexpr unsigned tee_i386 = 315;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_tee, 3, 4),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_I386, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, tee_i386, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog policy{static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &policy) == 0;
}

} // namespace

std::string setting(const char *name)
{
    struct built_in {
        const char *name;
        const char *value;
    };
    // What this build was configured with (see tests/CMakeLists.txt).
    static const built_in settings[] = {
        {"USERINPUT_PROGRAM", USERINPUT_BUILT_PROGRAM},
        {"USERINPUT_EMULATOR", USERINPUT_BUILT_EMULATOR},
        {"USERINPUT_SLOWDOWN", USERINPUT_BUILT_SLOWDOWN},
        {"USERINPUT_NO_SKIPS", USERINPUT_BUILT_NO_SKIPS},
    };
    if (const char *value = std::getenv(name)) {
        return value;
    }
    for (const auto &s : settings) {
        if (std::strcmp(s.name, name) == 0) {
            return s.value;
        }
    }
    return "";
}

std::chrono::milliseconds patience(int seconds)
{
    const long slowdown = std::max(1L, std::strtol(setting("USERINPUT_SLOWDOWN").c_str(), nullptr, 10));
    return std::chrono::milliseconds(seconds * 1000L * slowdown);
}

std::string program()
{
    std::string path = setting("USERINPUT_PROGRAM");
    if (path.empty()) {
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

std::vector<std::string> emulated()
{
    std::vector<std::string> argv = split(setting("USERINPUT_EMULATOR").c_str());
    argv.push_back(program());
    return argv;
}

std::vector<std::string> command()
{
    std::vector<std::string> argv = split(setting("USERINPUT_WRAPPER").c_str());
    const std::vector<std::string> program_and_emulator = emulated();
    argv.insert(argv.end(), program_and_emulator.begin(), program_and_emulator.end());
    return argv;
}

process::process(const setup &s) : setup_(s), deadline_(std::chrono::steady_clock::now() + patience())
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
    // Our ends never block: a child that writes much before it reads must
    // not find us stuck in a write to it.
    for (const int fd : {in[1], out[0], err[0]}) {
        if (fd >= 0 && fcntl(fd, F_SETFL, O_NONBLOCK) != 0) {
            fail("fcntl");
        }
    }
    const int child_in = s.in == piped ? in[0] : s.in;
    const int child_out = s.out == piped ? out[1] : s.out;

    pid_ = fork();
    if (pid_ == -1) {
        fail("fork");
    }
    if (pid_ == 0) {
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
            (void)std::signal(SIGXFSZ, s.ignore_sigxfsz ? SIG_IGN : SIG_DFL);
        }
        if (s.refuse_tee && !refuse_tee()) {
            _exit(126);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }

    close_if_open(in[0]);
    close_if_open(out[1]);
    close_if_open(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    if (s.in == piped && s.input.empty() && !s.hold_input) {
        close_if_open(in_);
    }
}

process::~process()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close_if_open(in_);
    close_if_open(out_);
    close_if_open(err_);
}

bool process::pump(std::chrono::steady_clock::time_point deadline)
{
    if (out_ < 0 && err_ < 0) {
        return false;
    }
    pollfd fds[3];
    nfds_t n = 0;
    const bool feeding = in_ >= 0 && fed_ < setup_.input.size();
    if (feeding) {
        fds[n++] = {in_, POLLOUT, 0};
    }
    for (const int fd : {out_, err_}) {
        if (fd >= 0) {
            fds[n++] = {fd, POLLIN, 0};
        }
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        return false;
    }
    const int ready = poll(fds, n, static_cast<int>(left.count()));
    if (ready <= 0) {
        return ready < 0 && errno == EINTR;
    }
    for (nfds_t i = 0; i < n; ++i) {
        if (fds[i].revents == 0) {
            continue;
        }
        if (fds[i].fd == in_) {
            const ssize_t w = write(in_, setup_.input.data() + fed_, setup_.input.size() - fed_);
            if (w > 0) {
                fed_ += static_cast<std::size_t>(w);
            }
            // The child may well stop reading early; that is its right.
            if ((w < 0 && errno != EAGAIN && errno != EINTR) ||
                (fed_ == setup_.input.size() && !setup_.hold_input)) {
                close_if_open(in_);
            }
            continue;
        }
        char buffer[65536];
        const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) {
            (fds[i].fd == out_ ? result_.out : result_.err).append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            close_if_open(fds[i].fd == out_ ? out_ : err_);
        }
    }
    return true;
}

bool process::wait_for_output(const std::string &want)
{
    while (result_.out.find(want) == std::string::npos) {
        if (!pump(deadline_)) {
            return false;
        }
    }
    return true;
}

result process::finish()
{
    while (pump(deadline_)) {
    }
    if (out_ >= 0 || err_ >= 0) {
        result_.hung = true;
        kill(pid_, SIGKILL);
        // What it wrote before it was killed still counts.
        while (pump(std::chrono::steady_clock::now() + std::chrono::seconds(5))) {
        }
    }
    close_if_open(in_);
    close_if_open(out_);
    close_if_open(err_);
    while (waitpid(pid_, &result_.status, 0) == -1) {
        if (errno != EINTR) {
            fail("waitpid");
        }
    }
    pid_ = -1;
    return result_;
}

result run(const setup &s)
{
    return process(s).finish();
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

void write_all(int fd, const std::string &data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t w = write(fd, data.data() + done, data.size() - done);
        if (w <= 0) {
            fail("write");
        }
        done += static_cast<std::size_t>(w);
    }
}

namespace {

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
    write_all(fd, content);
    return rewound(fd);
}

int file_of(char filler, std::size_t count, const std::string &tail)
{
    const int fd = new_file();
    const std::string piece(1 << 20, filler);
    for (std::size_t left = count; left > 0;) {
        const std::size_t n = left < piece.size() ? left : piece.size();
        write_all(fd, piece.substr(0, n));
        left -= n;
    }
    write_all(fd, tail);
    return rewound(fd);
}

std::string rest_of(int fd)
{
    std::string rest;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0) {
            rest.append(buffer, static_cast<std::size_t>(got));
        }
    }
    return rest;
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
