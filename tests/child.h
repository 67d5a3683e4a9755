// Starting the program under test as a child process with its standard
// streams arranged by the test, and collecting what it did.
#ifndef USERINPUT_TESTS_CHILD_H
#define USERINPUT_TESTS_CHILD_H

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include <sys/types.h>

namespace child {

// Stream arrangements besides a descriptor of the test's own.
inline constexpr int piped = -1;  // stdin: a pipe fed with `input`; stdout: captured
inline constexpr int closed = -2; // the descriptor is closed in the child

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
    bool refuse_tee = false;    // tee(2) fails with ENOSYS, as under a strict seccomp policy
};

struct result {
    std::string out;   // standard output, when captured
    std::string err;   // standard error, always captured
    int status = -1;   // wait status
    bool hung = false; // killed because it did not end in time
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

    // Feeds and drains the child's pipes until its standard output holds
    // `want`. False if it ends or runs out of patience first.
    bool wait_for_output(const std::string &want);

    // Feeds and drains the child's pipes until it ends, and waits for it.
    result finish();

    [[nodiscard]] pid_t pid() const
    {
        return pid_;
    }

  private:
    // One round of feeding and draining; false when there is nothing more
    // to do or the deadline has passed.
    bool pump(std::chrono::steady_clock::time_point deadline);

    setup setup_;
    pid_t pid_ = -1;
    int in_ = -1;  // our end of the stdin pipe
    int out_ = -1; // our end of the stdout pipe
    int err_ = -1; // our end of the stderr pipe
    std::size_t fed_ = 0;
    result result_;
    std::chrono::steady_clock::time_point deadline_;
};

// The program under test, USERINPUT_PROGRAM, alone.
std::string program();

// The program under test as it must be run: behind USERINPUT_EMULATOR.
std::vector<std::string> emulated();

// The program under test as the tests run it: emulated(), behind
// USERINPUT_WRAPPER.
std::vector<std::string> command();

// The null-terminated argument vector for exec, pointing into `words`.
std::vector<char *> c_argv(std::vector<std::string> &words);

// Runs the program and waits for it, feeding and draining its pipes.
result run(const setup &s);

// Runs the program with `input` on a pipe and everything else captured.
result run(const std::string &input);

// The complete standard output of a run that read `age`.
std::string dialogue(const std::string &age);

// Checks a run that answered `age`: all of its output, empty standard error
// and exit status 0.
void expect_dialogue(const result &r, const std::string &age);

// Makes a file holding `content` and returns a descriptor open on it for
// reading at offset 0; the file itself is already unlinked.
int file_with(const std::string &content);

// The same for `count` bytes of `filler` followed by `tail`, written a
// piece at a time, for inputs too large to hold.
int file_of(char filler, std::size_t count, const std::string &tail);

// Everything that can still be read from `fd` (until its end, or until it
// would block).
std::string rest_of(int fd);

// Writes all of `data` to `fd`; throws if it cannot.
void write_all(int fd, const std::string &data);

std::string describe(int status);

} // namespace child

#endif
