// The program on a pseudo-terminal, as a user at a console meets it: the
// dialogue on the screen, and every setting a terminal may be left in, in
// line mode and out of it, blocking and not.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "child.h"

namespace {

using namespace std::chrono_literals;
using child::question;

// A short while for the program to act on keys it has been given, longer
// under an emulator or a checker.
void short_pause()
{
    std::this_thread::sleep_for(child::patience(1) / 10);
}

struct dialogue_case {
    const char *name;
    std::string waiting_keys; // typed first: the program must go on waiting
    std::string final_keys;   // typed then: the program ends
    std::string screen;       // everything the terminal shows
    std::string status;
};

TEST(Terminal, DialoguesOnTheScreen)
{
    // The answer echoes after the question mark; Enter's line end puts the
    // sentence on the next line; nothing follows "old".
    const dialogue_case cases[] = {
        {"an answer", "", "30\r", question + "30\r\nYou are 30 years old", "exit 0"},
        {"empty lines first", "\r\r   \r", "  42\r", question + "\r\n\r\n   \r\n  42\r\nYou are 42 years old",
         "exit 0"},
        {"end of input at the start of a line", "\r", "\x04", question + "\r\nYou are 0 years old", "exit 0"},
        {"an interrupt during the wait", "12", "\x03", question + "12^C", "signal Interrupt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        child::setup s;
        s.in = child::terminal;
        s.out = child::terminal;
        child::process p(s);
        ASSERT_TRUE(p.wait_for_screen(question));
        // Asked, and now waiting: nothing typed yet.
        short_pause();
        EXPECT_TRUE(p.running());
        p.type(c.waiting_keys);
        short_pause();
        EXPECT_TRUE(p.running());
        p.type(c.final_keys);
        const child::result r = p.finish();
        EXPECT_FALSE(r.hung);
        EXPECT_EQ(r.screen, c.screen);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(child::describe(r.status), c.status);
    }
}

TEST(Terminal, QuestionReachesAPipeBeforeTheWait)
{
    // userinput | tee log: the question must not sit in a buffer.
    child::setup s;
    s.in = child::terminal;
    child::process p(s);
    ASSERT_TRUE(p.wait_for_output(question));
    short_pause();
    EXPECT_TRUE(p.running());
    p.type("5\r");
    child::expect_dialogue(p.finish(), "5");
}

TEST(Terminal, HungUpBeforeTheProgramLooks)
{
    // The terminal is gone before the program can learn what it is: that is
    // the end of its input too, not a failure to read it.
    child::setup s;
    s.in = child::terminal;
    s.controlling = false;
    s.ignore_sighup = true;
    s.argv = child::in_shell(R"(sleep 0.3; exec "$@")");
    child::process p(s);
    p.hang_up();
    child::expect_dialogue(p.finish(), "0");
}

// A setting a terminal may be in when the program reads it: what a
// full-screen program, a script or a remote login may leave it in.
struct setting {
    std::string name;
    std::function<void(termios &)> mode;
    bool nonblocking; // cppcheck-suppress unusedStructMember ; read through GetParam()
    bool line_mode;   // cppcheck-suppress unusedStructMember ; the kernel edits lines, handed over on Enter
};

void PrintTo(const setting &s, std::ostream *os)
{
    *os << s.name;
}

// Out of line mode, with MIN and TIME as given.
std::function<void(termios &)> keys(cc_t min, cc_t time)
{
    return [min, time](termios &t) {
        t.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        t.c_cc[VMIN] = min;
        t.c_cc[VTIME] = time;
    };
}

const std::vector<setting> settings = [] {
    struct mode {
        const char *name; // cppcheck-suppress unusedStructMember ; read in the loop below
        std::function<void(termios &)> set;
        bool line_mode; // cppcheck-suppress unusedStructMember ; read in the loop below
    };
    const mode modes[] = {
        {"line mode", nullptr, true},
        // The kernel edits nothing: a read gives whatever was typed ahead.
        {"line mode with EXTPROC", [](termios &t) { t.c_lflag |= EXTPROC; }, false},
        {"stty -icanon min 1", keys(1, 0), false},
        {"stty raw", [](termios &t) { cfmakeraw(&t); }, false},
        {"stty -icanon min 0 time 0", keys(0, 0), false},
        {"stty -icanon min 0 time 1", keys(0, 1), false},
        {"stty -icanon min 5 time 0", keys(5, 0), false},
    };
    std::vector<setting> all;
    for (const auto &m : modes) {
        for (const bool nonblocking : {false, true}) {
            all.push_back({std::string(m.name) + (nonblocking ? ", non-blocking" : ""), m.set, nonblocking,
                           m.line_mode});
        }
    }
    return all;
}();

class EverySetting : public testing::TestWithParam<setting> {
  protected:
    static child::setup on_terminal()
    {
        child::setup s;
        s.in = child::terminal;
        s.out = child::terminal;
        s.terminal_mode = GetParam().mode;
        s.terminal_nonblocking = GetParam().nonblocking;
        return s;
    }
};

TEST_P(EverySetting, TwoRunsTakeTheirOwnAnswers)
{
    // Keys typed at once after the first question: the first run takes its
    // number (in line mode its whole line, however long), the second the
    // next one, and the terminal is left as it was set.
    child::setup s = on_terminal();
    s.argv = child::in_shell(R"("$@"; "$@")"); // two runs in turn
    child::process p(s);
    termios before{};
    ASSERT_EQ(tcgetattr(p.slave(), &before), 0);
    const int flags = fcntl(p.slave(), F_GETFL);
    ASSERT_TRUE(p.wait_for_screen(question));
    p.type(GetParam().line_mode ? "30 and more" + std::string(3000, '.') + "\r40\r" : "30\r40\r");
    const child::result r = p.finish();
    const auto first = r.screen.find("You are 30 years old");
    const auto second = r.screen.find("You are 40 years old");
    EXPECT_NE(first, std::string::npos) << r.screen;
    EXPECT_NE(second, std::string::npos) << r.screen;
    EXPECT_LT(first, second) << r.screen;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(child::describe(r.status), "exit 0");

    termios now{};
    ASSERT_EQ(tcgetattr(p.slave(), &now), 0);
    EXPECT_EQ(now.c_iflag, before.c_iflag);
    EXPECT_EQ(now.c_oflag, before.c_oflag);
    EXPECT_EQ(now.c_cflag, before.c_cflag);
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    for (std::size_t i = 0; i < NCCS; ++i) {
        EXPECT_EQ(now.c_cc[i], before.c_cc[i]) << "c_cc[" << i << "]";
    }
    EXPECT_EQ(fcntl(p.slave(), F_GETFL), flags);
}

TEST_P(EverySetting, WaitsForTheAnswerAsleep)
{
    // Reads that come back empty before anything is typed are no answer,
    // and waiting costs next to no processor time.
    child::process p(on_terminal());
    ASSERT_TRUE(p.wait_for_screen(question));
    short_pause();
    child::expect_asleep(p);
    EXPECT_TRUE(p.running());
    p.type("7");
    short_pause();
    EXPECT_TRUE(p.running());
    p.type("\r");
    const child::result r = p.finish();
    EXPECT_NE(r.screen.find("You are 7 years old"), std::string::npos) << r.screen;
    EXPECT_EQ(child::describe(r.status), "exit 0");
}

TEST_P(EverySetting, HangUpEndsTheInput)
{
    // The terminal hangs up with 12 typed: what the program has read by
    // then is its answer, out of line mode 12, in line mode nothing (the line
    // was never entered). The same whether or not it is the program's
    // controlling terminal (with SIGHUP ignored, the program lives on to
    // answer, here to a pipe).
    for (const bool controlling : {true, false}) {
        SCOPED_TRACE(controlling ? "controlling terminal" : "not the controlling terminal");
        child::setup s = on_terminal();
        s.out = child::piped;
        s.controlling = controlling;
        s.ignore_sighup = true;
        s.typed_ahead = "12";
        child::process p(s);
        ASSERT_TRUE(p.wait_for_output(question));
        ASSERT_TRUE(p.wait_until_read());
        p.hang_up();
        child::expect_dialogue(p.finish(), GetParam().line_mode ? "0" : "12");
    }
}

INSTANTIATE_TEST_SUITE_P(Terminal, EverySetting, testing::ValuesIn(settings), child::row_name);

} // namespace
