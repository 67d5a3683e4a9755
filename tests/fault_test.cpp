// Every system call the program makes, failed in turn, at each of its
// calls, with each of a few errors, by strace --inject, on every kind of
// input. Each run must follow one rule: the right answer with exactly the
// documented rest of the input (or, where tee(2) is refused, the documented
// fallback); or a read or write error, exit status 1, and nothing taken past
// the answer. An interruption or a descriptor that would block must give the
// right answer wherever the kernel can return one.
//
// The program's own calls are those from its question on: a dynamically
// linked program's loader calls before it and is not the program. strace
// traces the program itself, so it cannot run behind an emulator or a
// checker, which make calls of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "child.h"

namespace {

using child::question;

// The errors injected, by their names for strace.
struct error_name {
    int error;
    const char *name;
};
const error_name errors[] = {
    {EINTR, "EINTR"},   {EAGAIN, "EAGAIN"}, {EIO, "EIO"},     {ENOMEM, "ENOMEM"},
    {EINVAL, "EINVAL"}, {ENOSYS, "ENOSYS"}, {EPERM, "EPERM"}, {EFAULT, "EFAULT"},
};

// Calls that the kernel may interrupt, or find that they would block: there
// the program must carry on and answer.
bool may_be_interrupted(const std::string &call)
{
    static const char *const calls[] = {"read",     "write",   "pread64", "tee",   "recv",
                                        "recvfrom", "recvmsg", "poll",    "ppoll", "close"};
    return std::find(std::begin(calls), std::end(calls), call) != std::end(calls);
}
bool may_block(const std::string &call)
{
    return may_be_interrupted(call) && call != "poll" && call != "ppoll" && call != "close";
}

// One kind of input, made afresh for every run, with the answer 42 in it.
using input = child::source;

// What a sequence of messages leaves, as one string.
std::string messages_left(const input &in, const child::process & /*run*/)
{
    std::string left;
    for (const auto &m : child::messages_left(in.reader)) {
        left += m;
    }
    return left;
}

struct fault_kind {
    const char *name; // cppcheck-suppress unusedStructMember ; the test's name
    // Makes the input and sets up the run to read it.
    std::function<void(input &, child::setup &)> make;
    // What is left of the input after a run, read from it or from the terminal.
    std::function<std::string(const input &, const child::process &)> left;
    std::string whole;         // the whole input, as `left` would give it untouched
    std::string rest;          // what a run leaves
    std::string fallback_rest; // what a run leaves that reads a byte at a time
    // The calls (the start of their line in the trace) whose refusal sends
    // the program to reading a byte at a time, and with which errors.
    std::vector<std::pair<std::string, std::vector<int>>> fallbacks;
};

void PrintTo(const fault_kind &kind, std::ostream *os)
{
    *os << kind.name;
}

const std::string answer_input = "  42x rest\n";

std::string left_in_reader(const input &in, const child::process & /*run*/)
{
    return child::rest_of(in.reader);
}

// A pipe or a stream socket that `connect` makes, holding the answer, its
// writer gone.
void stream(input &in, child::setup &s, int (*connect)(int p[2]))
{
    int p[2];
    ASSERT_EQ(connect(p), 0);
    in.reader = p[0];
    child::write_all(p[1], answer_input);
    close(p[1]);
    s.in = in.reader;
}

void packets(input &in, child::setup &s, int type)
{
    int p[2];
    ASSERT_EQ(socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, p), 0);
    in.reader = p[0];
    for (const std::string &m : {answer_input, std::string("next\n")}) {
        ASSERT_EQ(send(p[1], m.data(), m.size(), 0), static_cast<ssize_t>(m.size()));
    }
    close(p[1]);
    s.in = in.reader;
}

// Two messages on a packet socket of `type`: the answer's, then another.
fault_kind packet_kind(const char *name, int type)
{
    return {name,
            [type](input &in, child::setup &s) { packets(in, s, type); },
            messages_left,
            answer_input + "next\n",
            "next\n",
            "",
            {}};
}

void on_terminal(child::setup &s, const std::function<void(termios &)> &mode, const std::string &keys)
{
    s.in = child::terminal;
    s.terminal_mode = mode;
    s.typed_ahead = keys;
}

const std::vector<fault_kind> kinds = {
    {"file",
     [](input &in, child::setup &s) {
         in.reader = child::file_with(answer_input);
         s.in = in.reader;
     },
     left_in_reader,
     answer_input,
     "x rest\n",
     "",
     {}},
    {"pipe",
     [](input &in, child::setup &s) { stream(in, s, [](int p[2]) { return pipe2(p, O_CLOEXEC); }); },
     left_in_reader,
     answer_input,
     "x rest\n",
     " rest\n",
     // Without a pipe of its own, or with tee(2) refused the first time.
     {{"pipe2(", {}}, {"tee(", {ENOSYS, EINVAL, EPERM}}}},
    {"stream socket",
     [](input &in, child::setup &s) {
         stream(in, s, [](int p[2]) { return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, p); });
     },
     left_in_reader,
     answer_input,
     "x rest\n",
     "",
     {}},
    packet_kind("sequenced packets", SOCK_SEQPACKET),
    packet_kind("datagrams", SOCK_DGRAM),
    // Not taken for a terminal, it is read a byte at a time.
    {"terminal in line mode",
     [](input &, child::setup &s) { on_terminal(s, nullptr, "  42x rest\rnext\r"); },
     [](const input &, const child::process &p) { return child::rest_of(p.slave()); },
     answer_input + "next\n",
     "next\n",
     " rest\nnext\n",
     {{"ioctl(0, TCGETS", {EINVAL}}}},
    {"terminal out of line mode",
     [](input &, child::setup &s) {
         on_terminal(
             s, [](termios &t) { cfmakeraw(&t); }, "  42x rest");
     },
     [](const input &, const child::process &p) { return child::rest_of(p.slave()); },
     "  42x rest",
     " rest",
     " rest",
     {{"ioctl(0, TCGETS", {EINVAL}}}},
};

// One call of the program, as a normal run's trace shows it.
struct traced_call {
    std::string name; // strace's name for it
    int occurrence;   // which call of that name, counted from the start of the trace
    std::string line; // the whole line
};

struct outcome {
    child::result result;
    std::string left;
};

// Runs the program on a fresh input of `kind` under strace with `options`.
outcome run_traced(const fault_kind &kind, const std::vector<std::string> &options)
{
    input in;
    child::setup s;
    kind.make(in, s);
    s.argv = {"strace", "-qq"};
    s.argv.insert(s.argv.end(), options.begin(), options.end());
    s.argv.emplace_back("--");
    s.argv.push_back(child::program());
    child::process p(s);
    outcome o{p.finish(), ""};
    o.left = kind.left(in, p);
    return o;
}

// The program's own calls in a run with `options` (injections, say): those
// from its question on, its exit left out.
std::vector<traced_call> calls_of(const fault_kind &kind, const std::vector<std::string> &options = {})
{
    char log[] = "/tmp/userinput-trace-XXXXXX";
    const int fd = mkstemp(log);
    EXPECT_NE(fd, -1);
    close(fd);
    std::vector<std::string> traced = {"-o", log};
    traced.insert(traced.end(), options.begin(), options.end());
    (void)run_traced(kind, traced);
    std::ifstream trace(log);
    std::vector<traced_call> calls;
    std::map<std::string, int> seen;
    bool asked = false;
    for (std::string line; std::getline(trace, line);) {
        const auto paren = line.find('(');
        if (paren == std::string::npos ||
            line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != paren) {
            continue; // a signal, the exit, or a note
        }
        const std::string name = line.substr(0, paren);
        const int occurrence = ++seen[name];
        asked = asked || line.rfind("write(1, \"" + question + "\"", 0) == 0;
        if (asked && name != "exit_group" && name != "exit") {
            calls.push_back({name, occurrence, line});
        }
    }
    unlink(log);
    EXPECT_FALSE(calls.empty()) << "no question in the trace";
    return calls;
}

std::string injection(const traced_call &c, const char *error)
{
    return "inject=" + c.name + ":error=" + error + ":when=" + std::to_string(c.occurrence);
}

// Whether `err` is the program's diagnostic for `error`.
bool diagnosed(const std::string &err, int error)
{
    const char *const whats[] = {"read error", "write error"};
    return std::ranges::any_of(whats, [&](const char *what) {
        const std::vector<std::string> lines = child::diagnostics(what, error);
        return std::ranges::find(lines, err) != lines.end();
    });
}

// Checks one run with `error` injected into the call `c` against the rule.
void expect_rule(const fault_kind &kind, const traced_call &c, int error, const outcome &o)
{
    const child::result &r = o.result;
    ASSERT_FALSE(r.hung);
    const std::string answered = child::dialogue("42");
    if (child::describe(r.status) == "exit 0") {
        EXPECT_EQ(r.out, answered);
        EXPECT_EQ(r.err, "");
        const bool falls_back = std::ranges::any_of(kind.fallbacks, [&](const auto &fallback) {
            const auto &[call, refusals] = fallback;
            return c.line.rfind(call, 0) == 0 &&
                   (refusals.empty() || std::ranges::find(refusals, error) != refusals.end());
        });
        if (falls_back && o.left == kind.fallback_rest) {
            return;
        }
        EXPECT_EQ(o.left, kind.rest) << "what was left after the right answer";
        return;
    }
    EXPECT_TRUE(error != EINTR || !may_be_interrupted(c.name)) << "an interruption must not fail";
    EXPECT_TRUE(error != EAGAIN || !may_block(c.name)) << "a wait must not fail";
    EXPECT_EQ(child::describe(r.status), "exit 1");
    EXPECT_TRUE(diagnosed(r.err, error)) << "standard error: " << r.err;
    EXPECT_TRUE(r.out.empty() || r.out == question || r.out == answered) << r.out;
    // Nothing taken past the answer: what is left ends the input, and holds
    // at least what a right answer leaves.
    EXPECT_GE(o.left.size(), kind.rest.size()) << o.left;
    EXPECT_TRUE(kind.whole.size() >= o.left.size() &&
                kind.whole.compare(kind.whole.size() - o.left.size(), o.left.size(), o.left) == 0)
        << "left: \"" << o.left << "\"";
}

// Tests that need strace and the program running natively.
class Traced : public testing::Test {
  protected:
    void SetUp() override
    {
        if (!child::setting("USERINPUT_EMULATOR").empty() || !child::setting("USERINPUT_WRAPPER").empty()) {
            SKIP_OR_FAIL("strace would see the emulator's or the checker's calls, not the program's");
        }
        if (!child::on_path("strace")) {
            SKIP_OR_FAIL("strace is not installed (Debian: strace)");
        }
    }
};

class EveryCall : public Traced, public testing::WithParamInterface<fault_kind> {
  protected:
    // Fails each call of `calls` with each error, on top of `base`.
    static void fail_each(const std::vector<traced_call> &calls, const std::vector<std::string> &base)
    {
        for (const auto &c : calls) {
            for (const auto &e : errors) {
                SCOPED_TRACE(std::string(e.name) + " for " + c.line);
                std::vector<std::string> options = base;
                options.insert(options.end(), {"-o", "/dev/null", "-e", injection(c, e.name)});
                expect_rule(GetParam(), c, e.error, run_traced(GetParam(), options));
                if (HasFatalFailure()) {
                    return; // a run that hangs would make every other one hang too
                }
            }
        }
    }
};

TEST_P(EveryCall, FailsRightOrAnswersRight)
{
    const std::vector<traced_call> calls = calls_of(GetParam());
    fail_each(calls, {});
}

TEST_P(EveryCall, FailsRightOrAnswersRightWhileWaiting)
{
    // The first look finds nothing yet, so the program waits: then every
    // call of that run, the wait among them, fails in turn. A call of the
    // same name as the first look is failed by the other test already.
    const std::vector<traced_call> normal = calls_of(GetParam());
    const auto first_look = std::find_if(normal.begin(), normal.end(), [](const traced_call &c) {
        return c.line.find("(0,") == c.name.size() &&
               (c.name == "read" || c.name == "pread64" || c.name == "tee" || c.name == "recv" ||
                c.name == "recvfrom" || c.name == "recvmsg");
    });
    ASSERT_NE(first_look, normal.end());
    const std::vector<std::string> base = {"-e", injection(*first_look, "EAGAIN")};
    std::vector<traced_call> calls = calls_of(GetParam(), base);
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                               [&](const traced_call &c) { return c.name == first_look->name; }),
                calls.end());
    fail_each(calls, base);
}

INSTANTIATE_TEST_SUITE_P(Injected, EveryCall, testing::ValuesIn(kinds), child::row_name);

using Output = Traced;

TEST_F(Output, FailuresThatOnlyTheSystemCanMake)
{
    // A write that takes nothing would take nothing forever: the device is
    // full. A file system that reports a failed write only when the file is
    // closed: the close of standard output tells, after the whole dialogue.
    struct output_case {
        const char *name;
        const char *call; // the start of the call's line in the trace
        const char *fault;
        int error;
        std::string out;
    };
    const output_case cases[] = {
        {"the question takes nothing", "write(1, \"Hi", "retval=0", ENOSPC, ""},
        {"the answer takes nothing", "write(1, \"You", "retval=0", ENOSPC, question},
        {"the close reports a failure", "close(1)", "error=EIO", EIO, child::dialogue("42")},
    };
    const fault_kind &file =
        *std::ranges::find_if(kinds, [](const fault_kind &k) { return std::string(k.name) == "file"; });
    const std::vector<traced_call> calls = calls_of(file);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto call = std::find_if(calls.begin(), calls.end(),
                                       [&](const traced_call &t) { return t.line.rfind(c.call, 0) == 0; });
        ASSERT_NE(call, calls.end());
        const std::string inject =
            "inject=" + call->name + ":" + c.fault + ":when=" + std::to_string(call->occurrence);
        const outcome o = run_traced(file, {"-o", "/dev/null", "-e", inject});
        EXPECT_EQ(o.result.out, c.out);
        child::expect_diagnostic(o.result.err, "write error", c.error);
        EXPECT_EQ(child::describe(o.result.status), "exit 1");
    }
}

} // namespace
