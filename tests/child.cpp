/*
 * Starts a command as a child process, exchanges data with it through pipes or a pseudo-terminal,
 * and reports its output and wait status. The constructor prepares everything that allocates, then
 * forks. From then on the waiting methods and finish() all move data through pump(), which appends
 * to result_ and closes each stream at its end. One deadline, fixed at construction, bounds those
 * waits together, not each by itself. pid_ is positive only until the child has been reaped, and a
 * descriptor of -1 means closed. Around this stand helpers that build the command line and make,
 * drain and check inputs and outputs.
 */
#include "child.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace child {
namespace {

// Reads errno, so it must come straight after the failed call, before another call can change it.
[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Tests may be started with standard streams closed (CI has no stdin). Keep
// 0, 1 and 2 taken so that no pipe of ours lands on them.
const bool standard_streams_open = [] {
    // open returns the lowest free descriptor, so going upwards fills exactly the gap just found:
    // with 0 closed, /dev/null becomes 0 before 1 is looked at.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && open("/dev/null", O_RDWR) == -1) {
            return false;
        }
    }
    // A write to a pipe whose child has gone must fail, not kill the tests.
    (void)std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

std::vector<std::string> split(const std::string &words)
{
    std::vector<std::string> out;
    std::istringstream in(words);
    for (std::string word; in >> word;) {
        out.push_back(word);
    }
    return out;
}

std::vector<char *> c_argv(std::vector<std::string> &words)
{
    // The extra element stays null, the end mark that execvp needs. The pointers lead into
    // `words`, which must outlive the result and stay unchanged.
    std::vector<char *> argv(words.size() + 1, nullptr);
    std::transform(words.begin(), words.end(), argv.begin(), [](std::string &w) { return w.data(); });
    return argv;
}

void close_if_open(int &fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// A seccomp filter that makes the refused calls fail with their errno, for
// x86-64 programs and i386 ones (an emulator's calls are the host's, x86-64
// here). Each refusal is one block: the call's number, for ioctl also its
// request, then the failure.
std::vector<sock_filter> refusing(const std::vector<refusal> &refuse)
{
    struct numbers {
        unsigned arch;
        unsigned tee;
        unsigned ioctl;
    };
    // The SYS_ macros give only the numbers of the architecture compiled for, so those for i386
    // are written out.
    const numbers arches[] = {{AUDIT_ARCH_X86_64, SYS_tee, SYS_ioctl}, {AUDIT_ARCH_I386, 315, 54}};
    constexpr unsigned nr = offsetof(seccomp_data, nr);
    // The request is the second argument of ioctl. The arguments start at offset 16 and take 8
    // bytes each, so its low half is at 24.
    constexpr unsigned request =
        offsetof(seccomp_data, args) + sizeof(std::uint64_t); // low half, little-endian
    std::vector<sock_filter> filter;
    for (const auto &a : arches) {
        std::vector<sock_filter> blocks;
        for (const auto &r : refuse) {
            const unsigned long wanted = r.what == call::tcgetattr  ? TCGETS
                                         : r.what == call::fionread ? FIONREAD
                                                                    : 0;
            const sock_filter failure =
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(r.error));
            // Loaded anew in every block, because an ioctl block before this one may have left the
            // request in the accumulator.
            blocks.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, nr));
            if (r.what == call::tee) {
                // Jump offsets count the instructions to skip: 0 falls into the failure, 1 passes
                // over it to the next block.
                blocks.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, a.tee, 0, 1));
            } else {
                // Another call skips three instructions: the load of the request, its comparison
                // and the failure.
                blocks.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, a.ioctl, 0, 3));
                blocks.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, request));
                blocks.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(wanted), 0, 1));
            }
            blocks.push_back(failure);
        }
        filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
        // Another architecture skips the blocks and the allowing return behind them. A single tee
        // refusal makes 3 instructions, so the jump is 4 and lands on the next architecture's
        // check. The offset has only eight bits, which limits the blocks to 254 instructions.
        filter.push_back(
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, a.arch, 0, static_cast<unsigned char>(blocks.size() + 1)));
        filter.insert(filter.end(), blocks.begin(), blocks.end());
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    }
    // Reached by calls of an architecture that is not in the table; they are allowed.
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return filter;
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
    // A variable that is set but empty still wins over the built-in value, so the environment can
    // switch a setting off.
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

std::string identifier(const std::string &words)
{
    std::string name;
    for (const char c : words) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // may hold. "stream socket" becomes "stream_socket".
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
}

bool on_path(const std::string &command)
{
    const char *path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty entry in PATH stands for the current directory.
        if (access(((dir.empty() ? "." : dir) + "/" + command).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

bool may_skip()
{
    return setting("USERINPUT_NO_SKIPS").empty();
}

std::chrono::milliseconds patience(int seconds)
{
    // strtol gives 0 where there is no number, and max raises that to 1. With a slowdown of 3, ten
    // seconds become 30000 ms.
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

std::vector<std::string> emulated()
{
    std::vector<std::string> argv = split(setting("USERINPUT_EMULATOR"));
    argv.push_back(program());
    return argv;
}

std::vector<std::string> command()
{
    // The outermost command comes first: the wrapper runs the emulator, which runs the program.
    std::vector<std::string> argv = split(setting("USERINPUT_WRAPPER"));
    const std::vector<std::string> program_and_emulator = emulated();
    argv.insert(argv.end(), program_and_emulator.begin(), program_and_emulator.end());
    return argv;
}

std::vector<std::string> in_shell(const char *script)
{
    // The last "sh" becomes $0, so the program's words start at $1 and "$@" holds all of them.
    std::vector<std::string> argv = {"/bin/sh", "-c", script, "sh"};
    const auto words = command();
    argv.insert(argv.end(), words.begin(), words.end());
    return argv;
}

process::process(const setup &s) : setup_(s), deadline_(std::chrono::steady_clock::now() + patience())
{
    if (!standard_streams_open) {
        throw std::runtime_error("cannot open /dev/null");
    }
    // Words, pointers and filter are all built before the fork, because the child may not allocate
    // memory between fork and exec.
    std::vector<std::string> words = s.argv.empty() ? command() : s.argv;
    words.insert(words.end(), s.args.begin(), s.args.end());
    std::vector<char *> argv = c_argv(words);
    const std::vector<sock_filter> filter = refusing(s.refuse);
    const sock_fprog policy{static_cast<unsigned short>(filter.size()),
                            const_cast<sock_filter *>(filter.data())};

    // Close-on-exec keeps the spare pipe ends out of the new program. Had it a copy of its own
    // stdin's write end, it would never see the end of its input. The copies that dup2 makes do
    // not carry the flag.
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if ((s.in == piped && pipe2(in, O_CLOEXEC) != 0) || (s.out == piped && pipe2(out, O_CLOEXEC) != 0) ||
        pipe2(err, O_CLOEXEC) != 0) {
        fail("pipe");
    }
    // One pseudo-terminal serves both streams when stdin and stdout are each set to `terminal`.
    if (s.in == terminal || s.out == terminal) {
        const winsize size{24, 80, 0, 0};
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
            fail("openpty");
        }
        (void)fcntl(master_, F_SETFD, FD_CLOEXEC);
        (void)fcntl(slave_, F_SETFD, FD_CLOEXEC);
        termios mode{};
        if (tcgetattr(slave_, &mode) != 0) {
            fail("tcgetattr");
        }
        if (s.terminal_mode) {
            s.terminal_mode(mode);
        }
        if (tcsetattr(slave_, TCSANOW, &mode) != 0) {
            fail("tcsetattr");
        }
        if (s.terminal_nonblocking && fcntl(slave_, F_SETFL, fcntl(slave_, F_GETFL) | O_NONBLOCK) != 0) {
            fail("fcntl");
        }
        // Typed only after the mode is set, so that the terminal treats the keys by the test's
        // settings, and while the master still blocks, since write_all throws on EAGAIN.
        write_all(master_, s.typed_ahead);
    }
    // Our ends never block: a child that writes much before it reads must
    // not find us stuck in a write to it.
    for (const int fd : {in[1], out[0], err[0], master_}) {
        // The flag belongs to the open file description. The child's end of a pipe or terminal has
        // another one, so this does not make its streams non-blocking.
        if (fd >= 0 && fcntl(fd, F_SETFL, O_NONBLOCK) != 0) {
            fail("fcntl");
        }
    }
    const auto chosen = [&](int given, int pipe_end) {
        return given == piped ? pipe_end : given == terminal ? slave_ : given;
    };
    const int child_in = chosen(s.in, in[0]);
    const int child_out = chosen(s.out, out[1]);

    pid_ = fork();
    if (pid_ == -1) {
        fail("fork");
    }
    if (pid_ == 0) {
        // Only async-signal-safe calls from here to exec.
        if (slave_ >= 0 && s.controlling && (setsid() == -1 || ioctl(slave_, TIOCSCTTY, 0) == -1)) {
            // 126 tells of a failed preparation, 127 below of a command that could not be
            // executed. _exit leaves out the exit handlers and buffered output copied from the
            // parent.
            _exit(126);
        }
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
        (void)std::signal(SIGHUP, s.ignore_sighup ? SIG_IGN : SIG_DFL);
        if (s.file_size_limit >= 0) {
            const auto limit = static_cast<rlim_t>(s.file_size_limit);
            const rlimit r{limit, limit};
            setrlimit(RLIMIT_FSIZE, &r);
            (void)std::signal(SIGXFSZ, s.ignore_sigxfsz ? SIG_IGN : SIG_DFL);
        }
        // Installed last, so that the filter does not touch the preparations above; it stays in
        // force across exec. Without privileges the kernel accepts a filter only after
        // PR_SET_NO_NEW_PRIVS.
        if (!s.refuse.empty() && (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                                  prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &policy) != 0)) {
            _exit(126);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }

    // While the parent held the write ends of stdout and stderr, reading them would never reach an
    // end.
    close_if_open(in[0]);
    close_if_open(out[1]);
    close_if_open(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    // pump() visits stdin only while there is input left to write, so with none the end must be
    // given here.
    if (s.in == piped && s.input.empty() && !s.hold_input) {
        close_if_open(in_);
    }
}

process::~process()
{
    // Skipped once the child is reaped: its number may belong to another process by then, and kill
    // with -1 would signal every process it may. The wait after the kill leaves no zombie.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int *fd : {&in_, &out_, &err_, &master_, &slave_}) {
        close_if_open(*fd);
    }
}

void process::show_screen()
{
    char buffer[4096];
    ssize_t got = 0;
    // A read, unlike poll, first passes on what the terminal still holds.
    while (master_ >= 0 && (got = read(master_, buffer, sizeof buffer)) > 0) {
        result_.screen.append(buffer, static_cast<std::size_t>(got));
    }
}

// The round is over for good when stdout and stderr have both ended; an stdin or terminal still
// open does not count. When stdout is not captured, stderr alone decides.
bool process::pump(std::chrono::steady_clock::time_point deadline)
{
    if (out_ < 0 && err_ < 0) {
        return false;
    }
    pollfd fds[4];
    nfds_t n = 0;
    // Polled only while input remains. A pipe with room is always ready for writing, so a held,
    // fully fed one would make poll return at once each time.
    const bool feeding = in_ >= 0 && fed_ < setup_.input.size();
    if (feeding) {
        fds[n++] = {in_, POLLOUT, 0};
    }
    for (const int fd : {out_, err_, master_}) {
        if (fd >= 0) {
            fds[n++] = {fd, POLLIN, 0};
        }
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The count is cut to whole milliseconds, so less than one left counts as none.
    if (left.count() <= 0) {
        return false;
    }
    // The terminal is looked at often: poll does not see all it holds.
    const int ready = poll(fds, n, static_cast<int>(std::min<long>(left.count(), master_ >= 0 ? 20 : 1000)));
    // An interrupted poll counts as a round, and the caller tries again until its deadline;
    // another error ends the pumping.
    if (ready < 0) {
        return errno == EINTR;
    }
    show_screen();
    for (nfds_t i = 0; i < n; ++i) {
        // Any event leads to a read, not just POLLIN: a closed pipe may report only POLLHUP, and
        // the read is what finds its end. The terminal was drained by show_screen() already.
        if (fds[i].revents == 0 || fds[i].fd == master_) {
            continue;
        }
        if (fds[i].fd == in_) {
            // A write may take only part. If the pipe accepts 65536 of 200000 bytes, fed_ becomes
            // 65536 and the next round offers the other 134464.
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
            // The end comes when the last holder of the write end closes it, which may be a
            // process the child started.
            close_if_open(fds[i].fd == out_ ? out_ : err_);
        }
    }
    return true;
}

bool process::wait_for_output(const std::string &want)
{
    // Searches everything since the start, so text that appeared earlier matches at once. The
    // search is repeated after each round, so the child's last words are still examined.
    while (result_.out.find(want) == std::string::npos) {
        if (!pump(deadline_)) {
            return false;
        }
    }
    return true;
}

bool process::wait_for_screen(const std::string &want)
{
    while (result_.screen.find(want) == std::string::npos) {
        if (!pump(deadline_)) {
            return false;
        }
    }
    return true;
}

// Needs a terminal that has not been hung up. The master does not block by now, so write_all
// throws if the terminal can take no more.
void process::type(const std::string &keys) const
{
    write_all(master_, keys);
}

bool process::wait_until_read()
{
    // Typed keys reach the terminal's input queue a moment later; poll, which
    // takes nothing, makes them arrive before the queue is counted.
    const auto arrived = [this] {
        pollfd typed{slave_, POLLIN, 0};
        return poll(&typed, 1, 0) >= 0;
    };
    int waiting = 0;
    while (arrived() && ioctl(slave_, TIOCINQ, &waiting) == 0 && waiting > 0) {
        // Also sets the pace: with the master open, a round waits at most 20 ms before the queue
        // is counted again.
        if (!pump(deadline_)) {
            return false;
        }
    }
    return waiting == 0;
}

void process::hang_up()
{
    // What the terminal still holds cannot be read once the master is closed, so it is collected
    // first.
    show_screen();
    close_if_open(master_);
}

bool process::running()
{
    int status = 0;
    // WNOHANG gives 0 while the child lives. A status can be fetched only once, so it is kept
    // here, and finish() finds pid_ at -1 and does not wait again.
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
        result_.status = status;
        pid_ = -1;
    }
    return pid_ > 0;
}

long process::cpu_ticks() const
{
    // Fields 14 and 15 of /proc/PID/stat, after the command name in parentheses.
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name may itself contain parentheses, so the last one is sought. Two characters
    // on, field 3 begins.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long user = 0;
    long system = 0;
    // Drops the eleven fields from 3 to 13, which leaves the stream in front of field 14.
    for (int i = 3; i <= 13 && fields >> field; ++i) {
    }
    fields >> user >> system;
    return user + system;
}

void expect_asleep(const process &p)
{
    // At the usual 100 ticks a second, a spinning child would use about 50 in this time; fewer
    // than 10 are allowed.
    const long before = p.cpu_ticks();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LT(p.cpu_ticks(), before + 10) << "clock ticks used in half a second of waiting, from " << before;
}

result process::finish()
{
    while (pump(deadline_)) {
    }
    // A stream still open means that pumping stopped before the child was done, normally at the
    // deadline.
    if (out_ >= 0 || err_ >= 0) {
        result_.hung = true;
        kill(pid_, SIGKILL);
        // What it wrote before it was killed still counts.
        while (pump(std::chrono::steady_clock::now() + std::chrono::seconds(5))) {
        }
    }
    // A child that has closed its outputs may still be reading a held stdin; this gives it the end
    // of input before the wait.
    close_if_open(in_);
    close_if_open(out_);
    close_if_open(err_);
    while (pid_ > 0 && waitpid(pid_, &result_.status, 0) == -1) {
        if (errno != EINTR) {
            fail("waitpid");
        }
    }
    pid_ = -1;
    // Collects what the child showed last. The slave stays open after this, so a test can still
    // read the input that was left there.
    show_screen();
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
    // Nothing separates the two parts: for 42 it is "Hi, how old are you?You are 42 years old".
    return question + "You are " + age + " years old";
}

void expect_dialogue(const result &r, const std::string &age)
{
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.out, dialogue(age));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(describe(r.status), "exit 0");
}

std::vector<std::string> diagnostics(const char *what, int error)
{
    struct musl_reason {
        int error;
        const char *text;
    };
    // Where musl words it otherwise than glibc, the host's library.
    const musl_reason musl[] = {
        {EIO, "I/O error"}, {ENOTCONN, "Socket not connected"}, {ENOMEM, "Out of memory"}};
    const auto line = [what](const char *reason) {
        return std::string("userinput: ") + what + ": " + reason + "\n";
    };
    // The host's wording comes first, and expect_diagnostic() prints that one. EIO gives two
    // lines, ending in "Input/output error" and "I/O error".
    std::vector<std::string> lines = {line(std::strerror(error))};
    for (const auto &m : musl) {
        if (m.error == error) {
            lines.push_back(line(m.text));
        }
    }
    return lines;
}

void expect_diagnostic(const std::string &err, const char *what, int error)
{
    const std::vector<std::string> lines = diagnostics(what, error);
    // The whole of standard error must equal one line, its newline included, so further output
    // fails too.
    EXPECT_NE(std::find(lines.begin(), lines.end(), err), lines.end())
        << "standard error: " << err << "expected: " << lines.front();
}

void write_all(int fd, const std::string &data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t w = write(fd, data.data() + done, data.size() - done);
        // An interruption or a full non-blocking descriptor counts as failure as well. Zero is
        // included because repeating such a write might never end.
        if (w <= 0) {
            fail("write");
        }
        done += static_cast<std::size_t>(w);
    }
}

namespace {

int new_file()
{
    // An array, not a pointer to a literal, because mkostemp writes the chosen name into it.
    char name[] = "/tmp/userinput-test-XXXXXX";
    const int fd = mkostemp(name, O_CLOEXEC);
    if (fd == -1) {
        fail("mkstemp");
    }
    // The file lives on without a name until its last descriptor is closed, so nothing is left to
    // clean up.
    unlink(name);
    return fd;
}

int rewound(int fd)
{
    // A child that inherits the descriptor shares its offset, so it starts reading here, and the
    // test can later read on from where the child stopped.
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
    // For 2500000 bytes it writes 1048576 twice and then 402848. A count of 0 leaves just the
    // tail.
    for (std::size_t left = count; left > 0;) {
        const std::size_t n = left < piece.size() ? left : piece.size();
        write_all(fd, piece.substr(0, n));
        left -= n;
    }
    write_all(fd, tail);
    return rewound(fd);
}

source::~source()
{
    end_input();
    if (reader >= 0) {
        close(reader);
    }
}

void source::end_input()
{
    if (writer >= 0) {
        close(writer);
        // Lets the destructor call this again without closing a number that may have been given to
        // another file.
        writer = -1;
    }
}

std::vector<std::string> messages_left(int fd)
{
    std::vector<std::string> left;
    // recv cuts a longer message to this size and drops the rest of it.
    char buffer[256];
    for (;;) {
        int queued = 0;
        pollfd now{fd, POLLRDHUP, 0};
        // recv returns 0 for an empty message and also at the end of a shut socket. Without this
        // check the loop would add empty strings forever at the end.
        if (poll(&now, 1, 0) == 1 && (now.revents & POLLRDHUP) != 0 && ioctl(fd, FIONREAD, &queued) == 0 &&
            queued == 0) {
            return left; // shut, and nothing but empty messages, if any
        }
        const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // Usually EAGAIN, meaning that no message waits now; other errors end the collection too.
        if (got < 0) {
            return left;
        }
        left.emplace_back(buffer, static_cast<std::size_t>(got));
    }
}

std::string rest_of(int fd)
{
    std::string rest;
    char buffer[4096];
    for (;;) {
        pollfd now{fd, POLLIN, 0};
        // Asked before every read, so that a blocking descriptor with nothing to give does not
        // hold the test up.
        if (poll(&now, 1, 0) != 1 || (now.revents & POLLIN) == 0) {
            return rest;
        }
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return rest;
        }
        rest.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string read_to_end(int fd)
{
    std::string all;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        // After an interruption `got` is -1; it is raised to 0 so that nothing is appended and the
        // loop reads again.
        all.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    }
    return all;
}

std::string describe(int status)
{
    // The low bits of a wait status say how the child ended, so the number itself is not the exit
    // code. A child killed by SIGKILL gives "signal Killed".
    if (WIFEXITED(status)) {
        return "exit " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return std::string("signal ") + strsignal(WTERMSIG(status));
    }
    return "status " + std::to_string(status);
}

} // namespace child
