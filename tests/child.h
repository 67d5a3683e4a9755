// The harness of every process-level test: it starts the program under test
// (or another command) as a child with its standard streams on pipes, a
// descriptor of the test's own, or a new pseudo-terminal, feeds and drains
// them, and collects what the child did.
#ifndef USERINPUT_TESTS_CHILD_H
#define USERINPUT_TESTS_CHILD_H

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>
#include <termios.h>

#include <gtest/gtest.h>

namespace child {

// The program's question, as it writes it.
inline const std::string question = "Hi, how old are you?";

// Stream arrangements besides a descriptor of the test's own.
inline constexpr int piped = -1;    // stdin: a pipe fed with `input`; stdout: captured
inline constexpr int closed = -2;   // the descriptor is closed in the child
inline constexpr int terminal = -3; // the slave side of a new pseudo-terminal

// System calls that the child's system refuses, as a strict seccomp policy
// would, for x86-64 and i386 programs alike.
enum class call {
    tee,       // tee(2)
    tcgetattr, // ioctl(TCGETS)
    fionread,  // ioctl(FIONREAD)
};
struct refusal {
    call what;
    int error; // the errno it fails with
};

struct setup {
    std::vector<std::string> argv; // a command to run instead of the program
    std::vector<std::string> args; // arguments after the program's name
    int in = piped;
    int out = piped;
    std::string input;       // written to the stdin pipe, which is then closed
    bool hold_input = false; // leave the stdin pipe open until the child ends
    bool ignore_sigpipe = false;
    long file_size_limit = -1;  // RLIMIT_FSIZE in bytes
    bool ignore_sigxfsz = true; // at the limit a write fails (EFBIG); false: SIGXFSZ kills
    std::vector<refusal> refuse;

    // With `terminal` as stdin or stdout (standard error stays captured):
    std::function<void(termios &)> terminal_mode; // changes to its settings
    bool terminal_nonblocking = false;            // O_NONBLOCK on it
    bool controlling = true;                      // the child's controlling terminal, in a session of its own
    bool ignore_sighup = false;                   // live on when it hangs up
    std::string typed_ahead;                      // keys typed before the child starts
};

struct result {
    std::string out;    // standard output, when captured
    std::string err;    // standard error, always captured
    std::string screen; // everything the terminal showed, when there is one
    int status = -1;    // wait status
    bool hung = false;  // killed because it did not end in time
};

// A setting of the tests: the environment variable `name` where it is set,
// else what the build was configured with ("" for none). They are
// USERINPUT_PROGRAM (the program under test), USERINPUT_EMULATOR (words to
// run it under, such as qemu-aarch64), USERINPUT_WRAPPER (words of a checker
// to run it under, such as valgrind), USERINPUT_SLOWDOWN (a factor for the
// patience below) and USERINPUT_NO_SKIPS (fail where a test would skip).
std::string setting(const char *name);

// How long one case may take before it counts as hanging: a few seconds,
// times USERINPUT_SLOWDOWN for a program run under an emulator or checker.
std::chrono::milliseconds patience(int seconds = 10);

// A started child; killed, if it is still running, when this goes.
class process {
  public:
    explicit process(const setup &s);
    ~process();
    process(const process &) = delete;
    process &operator=(const process &) = delete;

    // Feeds and drains the child until its standard output, or the
    // terminal, shows `want`. False if it ends or runs out of patience first.
    bool wait_for_output(const std::string &want);
    bool wait_for_screen(const std::string &want);

    // Types `keys` on the terminal.
    void type(const std::string &keys) const;

    // Waits until the child has read what was typed, as far as it can be
    // read (in line mode, the lines entered). False if it never does.
    bool wait_until_read();

    // Closes the terminal's other side: the terminal hangs up.
    void hang_up();

    // Whether the child is still there, for instance waiting for input.
    bool running();

    // Processor time the child has used so far, in clock ticks.
    [[nodiscard]] long cpu_ticks() const;

    // Feeds and drains the child until it ends, and waits for it.
    result finish();

    [[nodiscard]] pid_t pid() const
    {
        return pid_;
    }

    // The terminal's slave side, which the test keeps open to look at it.
    [[nodiscard]] int slave() const
    {
        return slave_;
    }

  private:
    // One round of feeding and draining; false when there is nothing more
    // to do or the deadline has passed.
    bool pump(std::chrono::steady_clock::time_point deadline);
    void show_screen();

    setup setup_;
    pid_t pid_ = -1;
    int in_ = -1;     // our end of the stdin pipe
    int out_ = -1;    // our end of the stdout pipe
    int err_ = -1;    // our end of the stderr pipe
    int master_ = -1; // the terminal's master side
    int slave_ = -1;
    std::size_t fed_ = 0;
    result result_;
    std::chrono::steady_clock::time_point deadline_;
};

// Checks that half a second of the child's waiting costs next to no
// processor time: it waits asleep, and does not spin.
void expect_asleep(const process &p);

// The program under test, USERINPUT_PROGRAM, alone.
std::string program();

// The program under test as it must be run: behind USERINPUT_EMULATOR.
std::vector<std::string> emulated();

// The program under test as the tests run it: emulated(), behind
// USERINPUT_WRAPPER.
std::vector<std::string> command();

// A shell running `script`, in which "$@" is the program as the tests run
// it (command()).
std::vector<std::string> in_shell(const char *script);

// Runs the program and waits for it, feeding and draining its pipes.
result run(const setup &s);

// Runs the program with `input` on a pipe and everything else captured.
result run(const std::string &input);

// The complete standard output of a run that read `age`.
std::string dialogue(const std::string &age);

// Checks a run that answered `age`: all of its output, empty standard error
// and exit status 0.
void expect_dialogue(const result &r, const std::string &age);

// The diagnostics the program may give for `error` after `what` ("read
// error", "write error"): the reason in the words of glibc or of musl.
std::vector<std::string> diagnostics(const char *what, int error);

// Checks that `err` is one of the diagnostics for `error`.
void expect_diagnostic(const std::string &err, const char *what, int error);

// A way of giving the program its input: the descriptor it reads, and the
// test's own end for more input (-1 where there is none). Both are closed
// when it goes.
struct source {
    int reader = -1;
    int writer = -1;

    source() = default;
    source(const source &) = delete;
    source &operator=(const source &) = delete;
    ~source();

    // No more input will come: the reader sees the end after what is there.
    void end_input();
};

// The messages that wait in the packet socket `fd` now, empty ones included.
std::vector<std::string> messages_left(int fd);

// Makes a file holding `content` and returns a descriptor open on it for
// reading at offset 0; the file itself is already unlinked.
int file_with(const std::string &content);

// The same for `count` bytes of `filler` followed by `tail`, written a
// piece at a time, for inputs too large to hold.
int file_of(char filler, std::size_t count, const std::string &tail);

// Everything that can be read from `fd` now: until its end, or until it
// has nothing more at once.
std::string rest_of(int fd);

// Everything `fd` gives until its end, waiting for it.
std::string read_to_end(int fd);

// Writes all of `data` to `fd`; throws if it cannot.
void write_all(int fd, const std::string &data);

std::string describe(int status);

// `words` as a test's name: every character but letters and digits an
// underscore.
std::string identifier(const std::string &words);

// Names the tests of a parameterized suite after their rows' `name`.
inline const auto row_name = [](const auto &info) { return identifier(info.param.name); };

// Whether `command` is a program on PATH.
bool on_path(const std::string &command);

// Whether a test that lacks a tool or a privilege may skip (false under
// USERINPUT_NO_SKIPS, where it must fail instead).
bool may_skip();

} // namespace child

// Skips the test for want of what `why` says, or fails it under
// USERINPUT_NO_SKIPS.
#define SKIP_OR_FAIL(why)                                                                                    \
    do {                                                                                                     \
        if (child::may_skip()) {                                                                             \
            GTEST_SKIP() << (why);                                                                           \
        }                                                                                                    \
        FAIL() << (why);                                                                                     \
    } while (false)

#endif
