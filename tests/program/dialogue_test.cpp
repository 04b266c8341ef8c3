// The whole program, run as a user runs it: with redirected streams, and
// at a pseudo-terminal that a test drives like a person at the keyboard
// (the harness that starts and drives it is in ../support/).
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <termios.h>

#include "program_start.h"
#include "redirected_session.h"
#include "scratch_file.h"
#include "terminal_session.h"

namespace {

using distancia::harness::launcher;
using distancia::harness::piped_session;
using distancia::harness::run_redirected;
using distancia::harness::run_result;
using distancia::harness::scratch_file;
using distancia::harness::start_options;
using distancia::harness::terminal_control;
using distancia::harness::terminal_session;

const std::string title = ".DISTANCIA ENTRE DOS PUNTOS.";
const std::string ask_p = "Ingrese las coordenadaS del punto p:";
const std::string ask_q = "Ingrese las coordenadaS del punto q:";
const std::string result_label = "La distancia entre los dos puntos es:   ";

// The whole redirected output for a given result: prompts side by side, no
// echo, no line end after the result.
std::string redirected_dialogue(const std::string& result) {
    return title + "\n\n" + ask_p + "\nPx   Py   \n\n" + ask_q + "\nQx   Qy   \n\n" + result_label + result;
}

TEST(DialogueRedirected, WritesTheDialogueByteForByte) {
    // 512 bytes hold the four answers, so the reader takes exactly those
    // and the final key is the byte after them.
    std::string long_input = "1 2 4 6";
    long_input += std::string(512 - long_input.size(), ' ') + "A and more";
    struct Case {
        std::string input;
        std::string result;
        int status;
        const char* why;
    };
    const Case cases[] = {
        {"1\n2\n4\n6\n", "5.00", 0, "the typical run; input exhausted at the key, status 0"},
        {"1 2 4 6\n", "5.00", 0, "several answers on one line"},
        {"1\nx\n4\n6\n", "1.00", 0, "a failed read: later prompts written, q stays (0, 0)"},
        {"3 4", "5.00", 0, "end of input before four numbers: q is (0, 0)"},
        {"", "0.00", 0, "no input at all"},
        {"0 0 0 0\n", "0.00", 0, "equal points"},
        {"3e 4 0 0\n", "0.00", 0, "an exponent without a digit fails the read: every coordinate 0"},
        {"1 2\x1a"
         "4 6\n",
         "2.24", 0, "the byte 26 ends the input: q is (0, 0), and no key is left"},
        {long_input, "5.00", 'A', "the key is the byte after the 512 the reader took"},
        {"-1e39 -1e39 1e39 1e39\n", "962463819304700558000000000000000000000.0", 0, "the largest distance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const run_result run = run_redirected(c.input);
        EXPECT_EQ(run.output, redirected_dialogue(c.result));
        EXPECT_EQ(run.status, c.status);
    }
}

// Drives the dialogue as a program would through pipes: each answer is
// written only once its prompt has arrived, so a missing flush leaves both
// sides waiting (here, until a deadline).  Each write of the program comes
// as a record of its own: the records show the flush at each line end,
// before each read and before the wait.  A non-blocking input gives EAGAIN
// at every read before its answer.
void expect_each_prompt_before_its_answer(bool nonblocking_input) {
    struct Step {
        std::string record;  // one write of the program
        std::string answer;  // written once the record has arrived
    };
    const Step steps[] = {
        {title + "\n", ""},
        {"\n", ""},
        {ask_p + "\n", ""},
        {"Px   ", "1\n"},
        {"Py   ", "2\n"},
        {"\n", ""},
        {"\n", ""},
        {ask_q + "\n", ""},
        {"Qx   ", "4\n"},
        {"Qy   ", "6\n"},
        {"\n", ""},
        {"\n", ""},
        {result_label + "5.00", "k"},
    };
    piped_session session(nonblocking_input);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.record);
        const std::optional<std::string> record = session.next_record(deadline);
        ASSERT_TRUE(record.has_value()) << "the record never came: a flush is missing";
        ASSERT_FALSE(record->empty()) << "the output ended";
        EXPECT_EQ(*record, step.record);
        if (!step.answer.empty()) {
            // Late enough that a non-blocking read meets an empty pipe.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_TRUE(session.write_input(step.answer));
        }
    }
    session.close_input();
    const std::optional<std::string> after = session.next_record(deadline);
    ASSERT_TRUE(after.has_value()) << "the output never ended";
    EXPECT_EQ(*after, "") << "nothing after the result";
    const int status = session.wait_status();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 'k') << "the key came after the result";
}

TEST(DialogueRedirected, EachPromptArrivesBeforeItsAnswerIsWritten) {
    struct Case {
        bool nonblocking_input;
        const char* why;
    };
    const Case cases[] = {
        {false, "a pipe as standard input"},
        {true, "a non-blocking pipe: EAGAIN is no end of input, nor of the key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        expect_each_prompt_before_its_answer(c.nonblocking_input);
    }
}

// Settings found at the start, as another program may leave them.
void without_line_input(termios& t) { t.c_lflag &= ~static_cast<tcflag_t>(ICANON); }

TEST(DialogueTerminal, EachPromptIsVisibleBeforeTheWait) {
    terminal_session session;
    ASSERT_TRUE(session.expect("\x1b[H\x1b[2J")) << "the screen is cleared first";
    ASSERT_TRUE(session.expect(title + "\r\n\r\n" + ask_p + "\r\nPx   "));
    session.type("1\r");
    ASSERT_TRUE(session.expect("1\r\nPy   ")) << "the echo of the Enter ends the line";
    session.type("2\r");
    ASSERT_TRUE(session.expect("2\r\n\r\n\r\n" + ask_q + "\r\nQx   "));
    session.type("4\r");
    ASSERT_TRUE(session.expect("Qy   "));
    session.type("6\r");
    ASSERT_TRUE(session.expect("6\r\n\r\n\r\n" + result_label + "5.00"));
    ASSERT_TRUE(session.wait_for_key_mode());
    session.type("x");
    EXPECT_EQ(session.exit_status(), 'x');
    EXPECT_TRUE(session.settings_as_before());
}

TEST(DialogueTerminal, OneLineAnswersTwoPromptsAndExtraTextIsNoKey) {
    terminal_session session;
    ASSERT_TRUE(session.expect("Px   "));
    session.type("1 2\r");
    ASSERT_TRUE(session.expect("Py   " + std::string("\r\n\r\n") + ask_q + "\r\nQx   "))
        << "the second answer was already typed: no wait at Py";
    session.type("4 6 9\r");
    ASSERT_TRUE(session.expect(result_label + "5.00"));
    EXPECT_TRUE(session.still_running_after(300)) << "the 9 after the last number is not the key";
    session.type("k");
    EXPECT_EQ(session.exit_status(), 'k');
}

// The reader takes 512 characters of a typed line at a time; what it left
// of the last line it read is still that line, not the key.
TEST(DialogueTerminal, TheRestOfALongTypedLineIsNoKey) {
    const std::string answers = "1 2 4 6";
    const auto to = [&](std::size_t length) { return answers + std::string(length - answers.size(), ' '); };
    struct Case {
        std::string typed;  // at the first prompt, in one go
        int status;         // -1: the program waits for a new key, then 'n'
        std::string left;   // what is left for the shell
        bool line_input;
        const char* why;
        bool min_5 = false;  // without line input: MIN 5, TIME 0
    };
    const Case cases[] = {
        {to(600) + "\r", -1, "", true, "600 characters: 88 blanks and the line end are left in the terminal"},
        {to(512) + "\r", -1, "", true, "512 characters: only the line end is left"},
        {to(511) + "\r" + "k\r", 'k', "\n", true,
         "511 and the line end fill the buffer exactly: the next line is type-ahead"},
        {to(600) + "\r" + "k", 'k', "", true, "a key typed after the long line still counts"},
        {to(600) + "\r" + "k\r", 'k', "\n", true, "so does a whole line typed after it"},
        {to(600) + "\x04", -1, "", true, "a long line ended by Ctrl-D: no line feed to wait for"},
        {to(600) + "\x04" + "k\r", 'k', "\n", true, "the line ended by Ctrl-D, then a whole line typed after it"},
        {to(512) + "\x04" + "abc\r", 'a', "bc\n", true,
         "512 characters ended by Ctrl-D, then a line typed after it: its first key is the key"},
        // The line after it waits for room in the terminal, which it may
        // get only once the wait has turned ICRNL off: it ends in Ctrl-J.
        {to(4095) + "\r" + "abc\n", 'a', "bc\n", true, "and so after the longest line a terminal holds"},
        {to(600) + "\r" + "k", 'k', "", false, "without line input, up to the line feed and not beyond"},
        {to(600) + "\r" + "k", 'k', "", false, "and with MIN 5, whose poll waits for five bytes", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start_options options;
        if (!c.line_input) options.found = without_line_input;
        if (c.min_5) {
            options.found = [](termios& t) {
                without_line_input(t);
                t.c_cc[VMIN] = 5;
                t.c_cc[VTIME] = 0;
            };
        }
        // Without line input a read takes what is there: all of it, typed
        // before the program starts.
        if (!c.line_input) options.typed_before_start = c.typed;
        terminal_session session(options);
        if (c.line_input) {
            ASSERT_TRUE(session.expect("Px   "));
            session.type(c.typed);
        }
        // A line typed ahead that had to wait for room in the terminal is
        // echoed once it gets room, which may be between any two writes of
        // the dialogue: between the label and the result, say.
        ASSERT_TRUE(session.expect(result_label));
        ASSERT_TRUE(session.expect("5.00"));
        if (c.status < 0) {
            ASSERT_TRUE(session.wait_for_key_mode());
            EXPECT_TRUE(session.still_running_after(300));
            session.type("n");
            EXPECT_EQ(session.exit_status(), 'n');
        } else {
            EXPECT_EQ(session.exit_status(), c.status);
        }
        EXPECT_TRUE(session.settings_as_before());
        EXPECT_EQ(session.unread_input(), c.left) << "nothing typed after the line is lost";
    }
}

// The flags listed in src/console/posix/terminal_settings.h, as the
// terminal has them during the wait; everything else as it was.  (Linux
// honours Ctrl-V only in line input, so IEXTEN shows only here.)  Input
// flags that change a key start on, as another program may leave them (not
// IGNCR as well as INLCR, which together let no line end).
TEST(DialogueTerminal, TheWaitIsInSingleKeyMode) {
    constexpr auto iflag_off = static_cast<tcflag_t>(IXON | ICRNL | IGNCR | INLCR | ISTRIP | PARMRK);
    start_options options;
    options.found = [](termios& t) { t.c_iflag |= INLCR | ISTRIP | PARMRK; };
    terminal_session session(options);
    session.reach_final_wait();
    const termios before = session.initial_settings();
    const termios wait = session.settings();
    const auto lflag_off = static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    ASSERT_EQ(before.c_lflag & lflag_off, lflag_off) << "the terminal started with all of them on";
    ASSERT_EQ(before.c_iflag & iflag_off, iflag_off & ~static_cast<tcflag_t>(IGNCR));
    EXPECT_EQ(wait.c_lflag, before.c_lflag & ~lflag_off);
    EXPECT_EQ(wait.c_iflag, before.c_iflag & ~iflag_off);
    EXPECT_EQ(wait.c_oflag, before.c_oflag) << "output is untouched";
    EXPECT_EQ(wait.c_cflag, before.c_cflag);
    EXPECT_EQ(wait.c_cc[VMIN], 1);
    EXPECT_EQ(wait.c_cc[VTIME], 0);
    session.type("k");
    EXPECT_EQ(session.exit_status(), 'k');
}

// How long the program waits for the next byte of a key's sequence before
// it takes what came as the whole key (the key decoder's sequence time).
constexpr auto sequence_time = std::chrono::milliseconds(50);

// A part of a key that comes apart from the rest, as over ssh, a slow
// serial line or on a loaded machine: typed `after` the write before it.
struct later_part {
    std::chrono::milliseconds after;
    std::string keys;
};

// One key at the final wait: its code is the exit status, the settings
// come back, and nothing of it is echoed or left for the shell.
struct key_row {
    std::string keys;  // typed in one write, as a terminal sends a key
    int status;
    const char* why;
    void (*found)(termios&) = nullptr;   // the settings at the start
    std::vector<later_part> later = {};  // then typed one by one
    // What is left for the shell: a later part that is no part of the key.
    // It is echoed if it comes once the settings are back.
    std::string left = {};
};

// Types the row's keys and then its later parts.  False when the test was
// held up so long that a part meant to come within the sequence time came
// too late for the row to show what it says: then it is run again.
bool type_on_time(terminal_session& session, const key_row& row) {
    using clock = std::chrono::steady_clock;
    session.type(row.keys);
    bool on_time = true;
    for (auto written = clock::now(); const later_part& part : row.later) {
        std::this_thread::sleep_for(part.after);
        const auto now = clock::now();
        if (part.after < sequence_time && now - written > sequence_time - std::chrono::milliseconds(10)) {
            on_time = false;
        }
        session.type(part.keys);
        written = now;
    }
    return on_time;
}

void expect_keys(const std::vector<key_row>& rows) {
    for (const key_row& row : rows) {
        SCOPED_TRACE(row.why);
        start_options options;
        options.found = row.found;
        for (int attempt = 0;; ++attempt) {
            terminal_session session(options);
            session.reach_final_wait();
            if (!type_on_time(session, row) && attempt < 5) continue;
            EXPECT_EQ(session.exit_status(), row.status);
            EXPECT_TRUE(session.settings_as_before());
            EXPECT_EQ(session.unread_input(), row.left) << "nothing of the key is left for the shell";
            const std::string screen = session.rest_of_screen();
            EXPECT_TRUE(screen.empty() || screen == row.left) << "nothing of the key is echoed: " << screen;
            break;
        }
    }
}

TEST(DialogueTerminal, KeysAndTheirCodes) {
    expect_keys({
        {"\x1b[A", 0, "cursor up: a sequence, consumed whole"},
        {"\x1b[15~", 0, "F5"},
        {"\x1b[1;5A", 0, "Ctrl-Up: parameters with a separator"},
        {"\x1b[1 P", 0, "an intermediate byte before the final one"},
        {"\x1bOP", 0, "F1"},
        {"\x1bO2P", 0, "Shift-F1 as SS3 with a modifier"},
        {"\x1bO1;2P", 0, "and with a parameter and a modifier"},
        {"\x1b\x1b[A", 0, "Alt-Up as rxvt sends it: Escape, then the sequence"},
        {"\x1b[[A", 0, "F1 on the Linux console: the second [ is not a final byte"},
        {"\x1b[[E", 0, "F5 on the Linux console"},
        {"\x1bx", 0, "Alt-x"},
        {"\xc3\xb8", 248, "Alt-x as xterm sends it by default (eight-bit input): a typed o-slash"},
        {"\x1b", 27, "Escape alone"},
        {"x", 'x', "a letter, not echoed"},
        {"\x03", 3, "Ctrl-C is a key here, not a signal"},
        {"\x1a", 26, "Ctrl-Z too"},
        {"\x1c", 28, "and Ctrl-\\"},
        {"\x13", 19, "Ctrl-S is a key, not flow control"},
        {"\x11", 17, "Ctrl-Q too"},
        {"\x16", 22, "Ctrl-V is a key, not the literal-next character"},
        {"\x04", 4, "Ctrl-D is a key, not the end of the input"},
        {"\r", 13, "Enter arrives as 13"},
        {"\x7f", 127, "Backspace as a POSIX terminal sends it (the Windows console gives 8)"},
        {"\t", 9, "Tab"},
        {"\x1b[Z", 0, "Shift-Tab: a sequence (the Windows console gives 9)"},
        {"\xc3\xa9", 0xe9, "a UTF-8 character below 256 gives its code point"},
        {"\xe2\x82\xac", 0, "one above 256 gives 0"},
    });
}

// A key whose bytes come apart, each part within the sequence time of the
// one before, is still one key; a part that comes later is none of it.
TEST(DialogueTerminal, AKeyWhosePartsComeApartIsOneKey) {
    using std::chrono::milliseconds;
    expect_keys({
        {"\x1b", 0, "cursor up, its [A 20 ms after the Escape", nullptr, {{milliseconds(20), "[A"}}},
        {"\xc3", 0xe9, "e acute, its second byte 20 ms after the first", nullptr, {{milliseconds(20), "\xa9"}}},
        {"\x1b]0;", 'z', "an OSC string in three parts, then a letter", nullptr, {{milliseconds(20), "title"}, {milliseconds(20), "\x07z"}}},
        {"\x1b", 27, "[A 200 ms after the Escape: Escape alone, and [A is left", nullptr, {{milliseconds(200), "[A"}}, "[A"},
    });
}

// What a terminal sends of its own accord is no key: the letter after it is.
TEST(DialogueTerminal, ReportsAndStringsAreNoKey) {
    expect_keys({
        {"\x1b[M !!z", 'z', "an X10 mouse report"},
        {"\x1b[<0;12;7Mz", 'z', "an SGR mouse report"},
        {"\x1b[Iz", 'z', "focus in"},
        {"\x1b[Oz", 'z', "focus out"},
        {"\x1b]11;rgb:0000/0000/0000\x1b\\z", 'z', "an OSC colour reply ended by ESC \\"},
        {"\x1b]0;title\x07z", 'z', "an OSC string ended by BEL"},
        {"\x1bP1$r0m\x1b\\z", 'z', "DCS"},
        {"\x1bPdcs\x07z", 'z', "DCS ended by BEL"},
        {"\x1b_Gi=1;OK\x1b\\z", 'z', "APC"},
        {"\x1b_apc\x07z", 'z', "APC ended by BEL"},
        {"\x1b^pm\x1b\\z", 'z', "PM"},
        {"\x1b^pm\x07z", 'z', "PM ended by BEL"},
        {"\x1bXsos\x1b\\z", 'z', "SOS"},
        {"\x1bXsos\x07z", 'z', "SOS ended by BEL"},
    });
}

// A terminal's reply in the form of a key's sequence is that key: no
// decoder can tell a cursor-position report ESC [ 1 ; 5 R from Ctrl-F3.
TEST(DialogueTerminal, RepliesInAKeysFormAreThatKey) {
    expect_keys({
        {"\x1b[12;5R", 0, "a cursor-position report, row 12, column 5"},
        {"\x1b[?1;2c", 0, "a device-attributes reply"},
    });
}

// Long and malformed forms are one key each, read whole.
TEST(DialogueTerminal, LongAndMalformedFormsAreOneKey) {
    expect_keys({
        {"\x1b[" + std::string(197, '1') + "A", 0, "a CSI of 200 bytes"},
        {"\xe0\x81\x81", 0, "an overlong A gives 0, not 65"},
        {"\xc0\x80", 0, "an overlong NUL gives 0, not 192"},
        {"\xed\xa0\x80", 0, "a surrogate"},
        {"\xf4\x90\x80\x80", 0, "past U+10FFFF"},
        {"\x80", 128, "a lone continuation byte keeps its value"},
        {"\xa9", 169, "a Latin-1 byte keeps its value"},
    });
}

// Input flags that another program left on do not change the key, and
// come back as they were found.
TEST(DialogueTerminal, InputFlagsFoundDoNotChangeTheKey) {
    expect_keys({
        {"\r", 13, "igncr: Enter still ends the wait, as 13",
         [](termios& t) { t.c_iflag |= IGNCR; }},
        {"\n", 10, "inlcr: Ctrl-J is 10, not 13", [](termios& t) { t.c_iflag |= INLCR; }},
        {"\xc3\xa9", 233, "istrip: e acute keeps its eighth bits", [](termios& t) { t.c_iflag |= ISTRIP; }},
        {"\xff", 255, "parmrk -ignpar cs8: the byte 0xff is not doubled",
         [](termios& t) {
             t.c_iflag = (t.c_iflag | PARMRK) & ~static_cast<tcflag_t>(IGNPAR | ISTRIP);
             t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
         }},
    });
}

// Without line input, left so by another program with any MIN and TIME,
// each answer is taken as it is typed, and a read that finds nothing yet
// is no end of the input.
TEST(DialogueTerminal, AnswersWithoutLineInputAreTakenAsTyped) {
    const auto min_5 = [](termios& t) {
        without_line_input(t);
        t.c_cc[VMIN] = 5;
        t.c_cc[VTIME] = 0;
    };
    struct Case {
        void (*found)(termios&);
        const char* why;
        bool nonblocking = false;
    };
    const Case cases[] = {
        {[](termios& t) {
             without_line_input(t);
             t.c_cc[VMIN] = 0;
             t.c_cc[VTIME] = 0;
         },
         "-icanon min 0 time 0: a read returns at once"},
        {[](termios& t) {
             without_line_input(t);
             t.c_cc[VMIN] = 0;
             t.c_cc[VTIME] = 5;
         },
         "-icanon min 0 time 5: a read gives up after half a second"},
        {min_5, "-icanon min 5: a read would wait for five bytes"},
        {min_5, "and non-blocking: poll would wait for five bytes", true},
        {[](termios& t) { cfmakeraw(&t); }, "stty raw: Enter comes as a carriage return, which ends the answer all the same"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start_options options;
        options.found = c.found;
        options.nonblocking = c.nonblocking;
        terminal_session session(options);
        ASSERT_TRUE(session.expect("Px   "));
        EXPECT_TRUE(session.still_running_after(700));
        EXPECT_EQ(session.rest_of_screen(), "") << "nothing more before the first answer";
        // A blocked read or poll, not a loop of reads that find nothing
        // (non-blocking, it looks again every few milliseconds).
        if (!c.nonblocking) {
            EXPECT_TRUE(session.sleeps()) << "the program waits without running";
        }
        session.answer_each_prompt_in_turn();
        ASSERT_TRUE(session.wait_for_key_mode());
        session.type("k");
        EXPECT_EQ(session.exit_status(), 'k');
        EXPECT_TRUE(session.settings_as_before());
    }
}

// Without line input the last answer's line is still being typed when the
// result is written: what comes of it later, up to its end, is not the key.
TEST(DialogueTerminal, TheRestOfTheLastLineTypedLaterIsNoKeyWithoutLineInput) {
    struct Case {
        void (*found)(termios&);
        const char* line_end;
        const char* why;
    };
    const Case cases[] = {
        {without_line_input, "\r", "-icanon: Enter comes as a line feed"},
        {[](termios& t) { cfmakeraw(&t); }, "\r", "stty raw: Enter comes as a carriage return, which ends the line"},
        {[](termios& t) {
             without_line_input(t);
             t.c_cc[VMIN] = 5;
             t.c_cc[VTIME] = 0;
         },
         "\n", "-icanon min 5: a read would wait for five bytes; Ctrl-J ends the line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start_options options;
        options.found = c.found;
        terminal_session session(options);
        ASSERT_TRUE(session.expect("Px   "));
        session.type("1 2 4 6 ");
        ASSERT_TRUE(session.expect(result_label));
        ASSERT_TRUE(session.expect("5.00"));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        session.type("xyz");
        EXPECT_TRUE(session.still_running_after(300)) << "the line goes on: x is not the key";
        session.type(c.line_end);
        ASSERT_TRUE(session.wait_for_key_mode());
        EXPECT_TRUE(session.still_running_after(300)) << "the line's end is not the key";
        session.type("k");
        EXPECT_EQ(session.exit_status(), 'k');
        EXPECT_TRUE(session.settings_as_before());
        EXPECT_EQ(session.unread_input(), "") << "nothing of the line is left for the shell";
    }
}

// Every signal whose default action ends the process: the settings come
// back, and the process still ends by that signal.
TEST(DialogueTerminal, SignalsRestoreTheTerminal) {
    struct Case {
        int signal;
        std::string why;
        terminal_control control = terminal_control::controlling;
    };
    std::vector<Case> cases = {
        {SIGHUP, "the terminal hung up"},
        {SIGINT, "interrupted from outside"},
        {SIGQUIT, "quit from outside; a core dump by default"},
        {SIGILL, "a core dump by default"},
        {SIGTRAP, "a core dump by default"},
        {SIGABRT, "abort"},
        {SIGBUS, "a core dump by default"},
        {SIGFPE, "a core dump by default"},
        {SIGUSR1, "a user signal ends the process by default"},
        {SIGSEGV, "a core dump by default"},
        {SIGUSR2, "the other user signal"},
        {SIGPIPE, "a broken pipe"},
        {SIGALRM, "an alarm that someone else set"},
        {SIGTERM, "terminated from outside"},
#ifdef SIGSTKFLT
        {SIGSTKFLT, "Linux: ends the process by default"},
#endif
#ifdef SIGEMT
        {SIGEMT, "MIPS: a core dump by default"},
#endif
        {SIGXCPU, "the CPU time limit"},
        {SIGXFSZ, "the file size limit"},
        {SIGVTALRM, "a virtual timer"},
        {SIGPROF, "a profiling timer"},
        {SIGIO, "Linux: ends the process by default"},
        {SIGPWR, "Linux: ends the process by default"},
        {SIGSYS, "a bad system call; a core dump by default"},
        // Under su or setsid the terminal is not the controlling one, and
        // the shell that gets it back keeps what the program leaves.
        {SIGTERM, "terminated, at a terminal that is not the controlling one", terminal_control::not_controlling},
        {SIGINT, "interrupted there", terminal_control::not_controlling},
        {SIGHUP, "hung up there", terminal_control::not_controlling},
        {SIGQUIT, "quit there", terminal_control::not_controlling},
    };
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        cases.push_back({signal, "real-time signal SIGRTMIN+" + std::to_string(signal - SIGRTMIN)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why + " (" + std::to_string(c.signal) + ")");
        start_options options;
        options.control = c.control;
        terminal_session session(options);
        session.reach_final_wait();
        if (kill(session.pid(), c.signal) != 0) {
            // qemu-user 7.2 gives the emulated program only the real-time
            // signals that it can map onto the host's, which start two
            // higher: the last two do not exist there, and no process can
            // send them (kill fails with EINVAL).
            ASSERT_TRUE(*launcher() != '\0' && errno == EINVAL) << std::strerror(errno);
            std::printf("signal %d does not exist under %s: nothing can send it\n", c.signal, launcher());
            continue;
        }
        const int status = session.wait_status();
        ASSERT_TRUE(WIFSIGNALED(status)) << "ends by the same signal";
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_TRUE(session.settings_as_before());
    }
}

// SIGCONT without end while the key ends the wait: no handler may take
// single-key mode back once the guard has begun to restore the settings.
TEST(DialogueTerminal, ContinueSignalsDuringTheKeyPressLeaveTheTerminalRestored) {
    start_options options;
    // In the sanitizer build: LeakSanitizer stops the program at its exit
    // by ptrace, with a SIGSTOP that each SIGCONT cancels, and would wait
    // for ever.  The program allocates nothing to leak.
    options.environment = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        terminal_session session(options);
        session.reach_final_wait();
        std::atomic<bool> ended{false};
        std::thread storm([&] {
            while (!ended.load()) kill(session.pid(), SIGCONT);
        });
        session.type("k");
        const int status = session.exit_status();
        ended = true;
        storm.join();
        EXPECT_EQ(status, 'k');
        ASSERT_TRUE(session.settings_as_before());
    }
}

TEST(DialogueTerminal, StopAndContinueTwiceDuringTheWait) {
    struct Case {
        terminal_control control;
        const char* why;
    };
    const Case cases[] = {
        {terminal_control::controlling, "at the controlling terminal"},
        {terminal_control::not_controlling,
         "at a terminal that is not the controlling one, where the stop restores all the same"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start_options options;
        options.control = c.control;
        terminal_session session(options);
        session.reach_final_wait();
        for (const char* why : {"the first stop", "the second stop: the stop handler is armed again"}) {
            SCOPED_TRACE(why);
            kill(session.pid(), SIGTSTP);
            ASSERT_TRUE(session.wait_for_state('T'));
            EXPECT_TRUE(session.settings_as_before()) << "the shell gets its terminal back while stopped";
            kill(session.pid(), SIGCONT);
            ASSERT_TRUE(session.wait_for_key_mode()) << "single-key mode comes back";
        }
        session.type("q");
        EXPECT_EQ(session.exit_status(), 'q');
        EXPECT_TRUE(session.settings_as_before());
        EXPECT_EQ(session.rest_of_screen(), "") << "the key is not echoed";
    }
}

// SIGSTOP cannot be caught: the settings stay as the wait left them.  A
// shell then takes its own settings back; the continued wait sets
// single-key mode again.
TEST(DialogueTerminal, ContinuedAfterSigstopTheWaitTakesSingleKeyModeBack) {
    struct Case {
        std::vector<int> ignored;
        const char* why;
    };
    const Case cases[] = {
        {{}, "the shell set its own settings while the program was stopped"},
        {{SIGCONT}, "an ignored SIGCONT continues the program all the same"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start_options options;
        options.ignored = c.ignored;
        terminal_session session(options);
        session.reach_final_wait();
        kill(session.pid(), SIGSTOP);
        ASSERT_TRUE(session.wait_for_state('T'));
        session.restore_initial_settings();
        kill(session.pid(), SIGCONT);
        ASSERT_TRUE(session.wait_for_key_mode());
        session.type("q");
        EXPECT_EQ(session.exit_status(), 'q');
        EXPECT_TRUE(session.settings_as_before());
    }
}

// After SIGKILL the settings stay as the wait set them.  `stty sane ixon`
// brings back each flag that the wait turns off and that a fresh terminal
// has on; `stty sane` alone all of them but flow control, which it leaves
// as it finds it.
TEST(DialogueTerminal, AfterSigkillSttySaneIxonMendsTheTerminal) {
    struct Case {
        const char* command;
        bool flow_control;
    };
    const Case cases[] = {{"stty sane ixon", true}, {"stty sane", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        terminal_session session;
        session.reach_final_wait();
        kill(session.pid(), SIGKILL);
        session.wait_status();
        session.run_at_terminal(c.command);
        const termios now = session.settings();
        const termios& before = session.initial_settings();
        constexpr auto local = static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        EXPECT_EQ(now.c_lflag & local, before.c_lflag & local);
        EXPECT_EQ(now.c_iflag & ICRNL, before.c_iflag & ICRNL);
        EXPECT_EQ(now.c_cc[VMIN], before.c_cc[VMIN]);
        EXPECT_EQ(now.c_cc[VTIME], before.c_cc[VTIME]);
        ASSERT_NE(before.c_iflag & IXON, 0U) << "a fresh terminal has flow control on";
        EXPECT_EQ((now.c_iflag & IXON) != 0, c.flow_control);
    }
}

// `kill %1` on a job stopped in the wait: the shell has the terminal, and
// the program ends by the signal as soon as it is continued, without
// touching the shell's settings (which would stop it again, by SIGTTOU).
TEST(DialogueTerminal, KilledWhileStoppedInTheBackgroundEndsBySignal) {
    start_options options;
    options.shell_takes_terminal_when_stopped = true;
    terminal_session session(options);
    session.reach_final_wait();
    kill(session.pid(), SIGTSTP);
    ASSERT_TRUE(session.wait_for_state('T'));
    ASSERT_TRUE(session.wait_for_shell_in_foreground());
    kill(session.pid(), SIGTERM);
    kill(session.pid(), SIGCONT);
    const int status = session.wait_status();
    ASSERT_TRUE(WIFSIGNALED(status)) << "still stopped or ended otherwise";
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(session.settings_as_before());
}

// A program that leads its own session has no shell to continue it, and
// the kernel throws its stop away: the guard has restored the settings by
// then, and the wait must set single-key mode again.
TEST(DialogueTerminal, SessionLeaderStoppedInTheWaitStillTakesTheKey) {
    start_options options;
    options.session_leader = true;
    terminal_session session(options);
    session.reach_final_wait();
    kill(session.pid(), SIGTSTP);
    ASSERT_TRUE(session.wait_until_taken(SIGTSTP));
    // Let the handler restore the settings before the key comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    session.type("k");
    EXPECT_EQ(session.exit_status(), 'k') << "the key ends the wait without Enter";
    EXPECT_TRUE(session.settings_as_before());
    EXPECT_EQ(session.rest_of_screen(), "") << "the key is not echoed";
}

TEST(DialogueTerminal, SignalsInheritedAsIgnoredOrBlockedStaySo) {
    struct Case {
        int signal;
        bool blocked;  // otherwise ignored
        const char* why;
    };
    const Case cases[] = {
        {SIGHUP, false, "started by nohup"},
        {SIGINT, false, "a background job of a shell without job control"},
        {SIGTERM, false, "ignored by whoever started it"},
        {SIGTSTP, false, "a stop that was ignored does not restore the settings"},
        {SIGTERM, true, "blocked by whoever started it: it stays pending through the wait"},
        {SIGTSTP, true, "a blocked stop too"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start_options options;
        (c.blocked ? options.blocked : options.ignored) = {c.signal};
        terminal_session session(options);
        session.reach_final_wait();
        kill(session.pid(), c.signal);
        EXPECT_TRUE(session.still_running_after(200));
        EXPECT_EQ(session.settings().c_lflag & ICANON, 0u) << "still in single-key mode";
        session.type("k");
        EXPECT_EQ(session.exit_status(), 'k');
        EXPECT_TRUE(session.settings_as_before());
    }
}

// A hang-up ends the input, and the program, also where a read finding
// nothing would otherwise be "nothing yet".
TEST(DialogueTerminal, AHangUpEndsTheWait) {
    struct Case {
        bool at_the_final_wait;
        void (*found)(termios&);
        const char* why;
    };
    const Case cases[] = {
        {true, nullptr, "at the final wait"},
        {false,
         [](termios& t) {
             without_line_input(t);
             t.c_cc[VMIN] = 0;
             t.c_cc[VTIME] = 0;
         },
         "during an answer, without line input and MIN 0: no read ever waits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start_options options;
        options.session_leader = true;  // no shell to die of the hang-up first
        options.ignored = {SIGHUP};     // so that the hang-up itself ends the wait
        options.found = c.found;
        terminal_session session(options);
        if (c.at_the_final_wait) {
            session.reach_final_wait();
        } else {
            ASSERT_TRUE(session.expect("Px   "));
        }
        session.hang_up();
        EXPECT_EQ(session.exit_status(), 0);
    }
}

// Another program may leave the terminal's descriptor non-blocking: reads
// and writes then give EAGAIN, which means "not yet", never the end.
TEST(DialogueTerminal, ANonBlockingTerminalStillWaitsForEachAnswerAndTheKey) {
    start_options options;
    options.nonblocking = true;
    options.term = "dumb";  // so the first write meets the full output queue
    terminal_session session(options);
    EXPECT_TRUE(session.still_running_after(300)) << "waits while the output queue is full";
    ASSERT_TRUE(session.expect(title + "\r\n\r\n" + ask_p + "\r\nPx   ")) << "no text was dropped";
    session.answer_each_prompt_in_turn();
    ASSERT_TRUE(session.wait_for_key_mode());
    EXPECT_TRUE(session.still_running_after(200)) << "waits for the key";
    session.type("k");
    EXPECT_EQ(session.exit_status(), 'k');
    EXPECT_TRUE(session.settings_as_before());
}

// Preloads a library into the program, given by its path and as
// LD_PRELOAD's setting: where the build's programs run under qemu, into the
// program that qemu runs (QEMU_SET_ENV), not into qemu.  AddressSanitizer's
// run-time library is then no longer first in the list, which it would
// refuse.
void preload(start_options& options, const char* path, const char* setting) {
    const bool under_qemu = std::string(launcher()).find("qemu-") != std::string::npos;
    options.environment.emplace_back(under_qemu ? "QEMU_SET_ENV" : "LD_PRELOAD", under_qemu ? setting : path);
    options.environment.emplace_back("ASAN_OPTIONS", "verify_asan_link_order=0");
}

// The key ends the program right after the wait, so what the wait leaves
// of the signals would never show: the state of the signals as the
// program exits, written by a library preloaded into it
// (signals_at_exit.cpp), is the one it started with.
TEST(DialogueTerminal, TheWaitLeavesTheSignalsAsItFoundThem) {
    struct Case {
        std::vector<int> ignored;
        std::vector<int> blocked;
        bool stopped_in_the_wait;
        const char* why;
    };
    const Case cases[] = {
        {{}, {}, false, "as a shell starts it"},
        {{SIGHUP}, {SIGTERM}, false, "one ignored (nohup) and one blocked by whoever started it"},
        {{}, {}, true, "stopped and continued in the wait, whose stop handler armed itself again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const scratch_file log;
        const std::string log_fd = std::to_string(log.descriptor());
        start_options options;
        options.ignored = c.ignored;
        options.blocked = c.blocked;
        preload(options, DISTANCIA_SIGNALS_AT_EXIT, "LD_PRELOAD=" DISTANCIA_SIGNALS_AT_EXIT);
        options.environment.emplace_back("DISTANCIA_SIGNALS_LOG_FD", log_fd.c_str());
        terminal_session session(options);
        session.reach_final_wait();
        if (c.stopped_in_the_wait) {
            kill(session.pid(), SIGTSTP);
            ASSERT_TRUE(session.wait_for_state('T'));
            kill(session.pid(), SIGCONT);
            ASSERT_TRUE(session.wait_for_key_mode());
        }
        session.type("k");
        EXPECT_EQ(session.exit_status(), 'k');
        const std::string lines = log.contents();
        const auto first_end = lines.find('\n');
        ASSERT_NE(first_end, std::string::npos) << "nothing written as the program started";
        EXPECT_EQ(lines.substr(first_end + 1), lines.substr(0, first_end + 1)) << "as it exits, then as it started";
    }
}

// Another reader of a non-blocking terminal (a pager reading /dev/tty
// beside the program) may take a key between the wait that saw it and the
// program's read, which then finds nothing: EAGAIN, no end of the wait.
// The stand-in for that reader is preloaded into the program
// (another_reader.cpp).
TEST(DialogueTerminal, AKeyThatAnotherReaderTookIsNoEndOfTheWait) {
    start_options options;
    options.nonblocking = true;
    preload(options, DISTANCIA_ANOTHER_READER, "LD_PRELOAD=" DISTANCIA_ANOTHER_READER);
    terminal_session session(options);
    session.reach_final_wait();
    session.type("x");
    EXPECT_TRUE(session.still_running_after(300)) << "the key that the other reader took is not the program's";
    session.type("k");
    EXPECT_EQ(session.exit_status(), 'k');
    EXPECT_TRUE(session.settings_as_before());
}

// The screen is cleared on the terminal the dialogue runs on, and never
// in a file that standard output goes to: with the terminal as the
// controlling one or not, standard output on it or in a file.
TEST(DialogueTerminal, TheScreenIsClearedOnTheTerminalOnly) {
    struct Case {
        const char* term;
        bool output_to_file;
        terminal_control control;
        bool clears;
        const char* why;
    };
    using enum terminal_control;
    const Case cases[] = {
        {"xterm", true, controlling, true, "output to a file: the controlling terminal is cleared"},
        {"dumb", true, controlling, false, "a dumb terminal: nothing is cleared"},
        {"xterm", false, not_controlling, true, "not the controlling terminal: the one standard output is"},
        {"xterm", true, not_controlling, true, "neither, output to a file: the one standard input is"},
        {"xterm", false, other_controlling, true, "another terminal is the controlling one: the dialogue's is cleared"},
        {"xterm", true, other_controlling, true, "and so with output to a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        start_options options;
        options.output_to_file = c.output_to_file;
        options.control = c.control;
        options.term = c.term;
        terminal_session session(options);
        if (c.clears) {
            ASSERT_TRUE(session.expect("\x1b[H\x1b[2J")) << "first on the screen";
        }
        if (c.output_to_file) {
            session.type("1 2 4 6\r");
        } else {
            session.reach_final_wait();
        }
        ASSERT_TRUE(session.wait_for_key_mode());
        session.type("k");
        EXPECT_EQ(session.exit_status(), 'k');
        if (c.output_to_file) {
            EXPECT_EQ(session.rest_of_screen(), "1 2 4 6\r\n") << "then only the echo of the answers";
            EXPECT_EQ(session.file_output(), redirected_dialogue("5.00"));
        }
        EXPECT_EQ(session.other_terminal_output(), "") << "no byte to another terminal";
        EXPECT_TRUE(session.settings_as_before());
    }
}

TEST(DialogueTerminal, CtrlDOnAnEmptyLineEndsTheInput) {
    terminal_session session;
    ASSERT_TRUE(session.expect("Px   "));
    session.type("\x04");
    ASSERT_TRUE(session.expect("Py   \r\n\r\n" + ask_q + "\r\nQx   Qy   \r\n\r\n" + result_label + "0.00"))
        << "the remaining prompts without waiting, all four coordinates 0";
    ASSERT_TRUE(session.wait_for_key_mode()) << "the key is still awaited at a terminal";
    session.type("k");
    EXPECT_EQ(session.exit_status(), 'k');
}

TEST(DialogueTerminal, CtrlZWhileTypingSuspendsTheProgram) {
    terminal_session session;
    ASSERT_TRUE(session.expect("Px   "));
    session.type("\x1a");
    ASSERT_TRUE(session.wait_for_state('T'));
    kill(session.pid(), SIGCONT);  // as the shell's fg does
    session.type("1 2 4 6\r");
    ASSERT_TRUE(session.expect(result_label + "5.00")) << "the input did not end";
    ASSERT_TRUE(session.wait_for_key_mode());
    session.type("k");
    EXPECT_EQ(session.exit_status(), 'k');
    EXPECT_TRUE(session.settings_as_before());
}

TEST(DialogueTerminal, CtrlCWhileTypingEndsTheProgram) {
    terminal_session session;
    ASSERT_TRUE(session.expect("Px   "));
    session.type("12\x03");
    const int status = session.wait_status();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_TRUE(session.settings_as_before());
}

}  // namespace
