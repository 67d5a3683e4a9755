// The built program as a process: exact bytes out, nothing on standard error,
// the exit status, what it leaves unread, and how it reports failures.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child.h"

namespace {

using namespace std::string_literals;

struct answer_case {
    std::string input;
    std::string age; // as the sentence must show it
};

const std::vector<answer_case> answers = {
    {"30", "30"},
    {"30\n", "30"},
    {"\n\n  \t 42\n", "42"},
    {"\v\f\r 5", "5"},
    {"+7\n", "7"},
    {"-3\n", "-3"},
    {"-0", "0"},
    {"007\n", "7"},
    {"0x1F\n", "0"},
    {"12abc\n", "12"},
    {"3.9\n", "3"},
    {"1,000\n", "1"},
    {"1 2\n", "1"},
    {"30\nmore lines\nafter it\n", "30"},
    {"2147483647\n", "2147483647"},
    {"-2147483648\n", "-2147483648"},
    {"2147483648\n", "2147483647"},
    {"-2147483649\n", "-2147483648"},
    {"+99999999999999999999999999\n", "2147483647"},
    {"-00000000000000000000000012", "-12"},
    {"abc\n", "0"},
    {"-\n", "0"},
    {"+\n", "0"},
    {"+-5\n", "0"},
    {"- 5\n", "0"},
    {"", "0"},
    {" \t\n\n", "0"},
    {"\2405", "0"}, // no-break space, 5
    {"\0005"s, "0"},
    {"\xd9\xa3", "0"}, // ARABIC-INDIC DIGIT THREE
    {"%n%s%d\n", "0"},
};

std::string shown(const std::string &input)
{
    std::string out;
    for (const char c : input) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f) {
            out += c;
        } else {
            char hex[5];
            (void)std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        }
    }
    return out;
}

using child::expect_dialogue;

TEST(Answers, FromPipeAndFromFile)
{
    for (const auto &c : answers) {
        SCOPED_TRACE("input \"" + shown(c.input) + "\"");
        expect_dialogue(child::run(c.input), c.age);

        child::setup s;
        s.in = child::file_with(c.input);
        expect_dialogue(child::run(s), c.age);
        close(s.in);
    }
}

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

std::string rest_of(int fd)
{
    std::string rest;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
        rest.append(buffer, static_cast<std::size_t>(got));
    }
    return rest;
}

TEST(Unread, FileOffsetEndsRightAfterTheNumber)
{
    struct offset_case {
        std::string input;
        std::string age;
        off_t offset;
    };
    const std::vector<offset_case> cases = {
        {"30", "30", 2},
        {"30\n", "30", 2},
        {"  30 rest\nnext line\n", "30", 4},
        {"12abc", "12", 2},
        {"\n\n42\n43\n", "42", 4},
        {"abc", "0", 0},
        {"  -x", "0", 3},
        {"", "0", 0},
        {"   ", "0", 3},
        // Past the first buffer load, so the offset must be set back.
        {std::string(100000, ' ') + "7\nrest\n", "7", 100001},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("input \"" + shown(c.input.substr(0, 40)) + "\"");
        child::setup s;
        s.in = child::file_with(c.input);
        expect_dialogue(child::run(s), c.age);
        EXPECT_EQ(lseek(s.in, 0, SEEK_CUR), c.offset);
        EXPECT_EQ(rest_of(s.in), c.input.substr(static_cast<std::size_t>(c.offset)));
        close(s.in);
    }
}

TEST(Unread, RunsOnOneInputTakeTurns)
{
    // What the first run leaves is the second run's answer. A pipe gives up
    // the byte that ended the number; a file keeps it.
    struct turns_case {
        std::string input;
        std::string first;
        std::string second_from_pipe;
        std::string second_from_file;
        std::string rest_in_pipe;
    };
    const std::vector<turns_case> cases = {
        {"30\n40\n", "30", "40", "40", ""},
        {"30 40 50", "30", "40", "40", "50"},
        {"\n\n1\n\n2\nthird\n", "1", "2", "2", "third\n"},
        {"30x40\nrest\n", "30", "40", "0", "rest\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("input \"" + shown(c.input) + "\"");
        // A pipe and a socket give up bytes alike.
        for (const bool socket : {false, true}) {
            SCOPED_TRACE(socket ? "socket" : "pipe");
            int p[2];
            ASSERT_EQ(socket ? socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, p) : pipe2(p, O_CLOEXEC),
                      0);
            ASSERT_EQ(write(p[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
            close(p[1]);
            child::setup s;
            s.in = p[0];
            expect_dialogue(child::run(s), c.first);
            expect_dialogue(child::run(s), c.second_from_pipe);
            EXPECT_EQ(rest_of(p[0]), c.rest_in_pipe);
            close(p[0]);
        }

        child::setup f;
        f.in = child::file_with(c.input);
        expect_dialogue(child::run(f), c.first);
        expect_dialogue(child::run(f), c.second_from_file);
        close(f.in);
    }
}

std::string diagnostic(const char *what, int error)
{
    return std::string("userinput: ") + what + ": " + std::strerror(error) + "\n";
}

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
        EXPECT_EQ(r.err, diagnostic("write error", c.error));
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
    s.file_size_limit = 20;
    const child::result r = child::run(s);
    EXPECT_EQ(r.err, diagnostic("write error", EFBIG));
    EXPECT_EQ(child::describe(r.status), "exit 1");
    ASSERT_EQ(lseek(out, 0, SEEK_SET), 0);
    EXPECT_EQ(rest_of(out), "Hi, how old are you?");
    close(out);
}

TEST(Failures, ReadErrorGivesNoAnswer)
{
    const int directory = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_NE(directory, -1);
    struct read_case {
        const char *name;
        int in;
        int error;
    };
    const read_case cases[] = {
        {"closed standard input", child::closed, EBADF},
        {"a directory", directory, EISDIR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        child::setup s;
        s.in = c.in;
        const child::result r = child::run(s);
        EXPECT_FALSE(r.hung);
        EXPECT_EQ(r.out, "Hi, how old are you?");
        EXPECT_EQ(r.err, diagnostic("read error", c.error));
        EXPECT_EQ(child::describe(r.status), "exit 1");
    }
    close(directory);
}

} // namespace
