// The console services on a real Windows console (Wine's, in a terminal
// emulator): the screen as clrscr leaves it, and getch on the console's own
// key events, written into its input queue as the keyboard would, including
// those that a terminal cannot send (a lone Shift, mouse and focus events,
// AltGr, surrogate pairs).  Standard output goes to a file; standard input
// must be the console.
#include "console/console.h"
#include "coordinate_reader.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace distancia {
namespace {

HANDLE console_input() { return GetStdHandle(STD_INPUT_HANDLE); }

INPUT_RECORD key(bool down, WORD virtual_key, wchar_t c, DWORD state = 0) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.UnicodeChar = c;
    record.Event.KeyEvent.dwControlKeyState = state;
    return record;
}
INPUT_RECORD down(WORD virtual_key, wchar_t c, DWORD state = 0) { return key(true, virtual_key, c, state); }
INPUT_RECORD up(WORD virtual_key, wchar_t c, DWORD state = 0) { return key(false, virtual_key, c, state); }

INPUT_RECORD event_of_type(WORD type) {
    INPUT_RECORD record{};
    record.EventType = type;
    return record;
}

// Puts `records` in the console's input queue, as if typed.
void type(const std::vector<INPUT_RECORD>& records) {
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(console_input(), records.data(), static_cast<DWORD>(records.size()), &written));
    ASSERT_EQ(written, records.size());
}

// A typed line: each character's key-down, then Enter.
std::vector<INPUT_RECORD> line(const std::string& text) {
    std::vector<INPUT_RECORD> records;
    for (const char c : text) records.push_back(down(0, static_cast<wchar_t>(c)));
    records.push_back(down(VK_RETURN, L'\r'));
    return records;
}

DWORD queued_events() {
    DWORD n = 0;
    GetNumberOfConsoleInputEvents(console_input(), &n);
    return n;
}

DWORD input_mode() {
    DWORD mode = 0;
    GetConsoleMode(console_input(), &mode);
    return mode;
}

// Waits until getch has set the console's mode for the wait, which then
// differs from `before`; the mode seen, or `before` after five seconds.
DWORD wait_for_key_mode(DWORD before) {
    for (int i = 0; i < 500 && input_mode() == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return input_mode();
}

// Keeps a control event from ending the test program, which under Wine
// would end it with status 0, as if every test had passed.
BOOL WINAPI swallow_control_event(DWORD) { return TRUE; }

class ConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        DWORD mode;
        ASSERT_TRUE(GetConsoleMode(console_input(), &mode)) << "standard input must be a console";
        FlushConsoleInputBuffer(console_input());
        SetConsoleCtrlHandler(swallow_control_event, TRUE);
        mode_before_ = mode;
    }
    void TearDown() override {
        SetConsoleCtrlHandler(swallow_control_event, FALSE);
        EXPECT_EQ(input_mode(), mode_before_) << "every wait restores the mode";
    }

private:
    DWORD mode_before_ = 0;
};

TEST_F(ConsoleTest, KeyEventsAndTheirCodes) {
    constexpr DWORD alt = LEFT_ALT_PRESSED, altgr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
    struct Case {
        std::vector<INPUT_RECORD> events;
        std::vector<int> codes;  // of successive getch calls
        DWORD left;              // events still queued after them
        const char* why;
    };
    const Case cases[] = {
        {{down('A', L'a')}, {'a'}, 0, "a letter"},
        {{down(VK_RETURN, L'\r')}, {13}, 0, "Enter"},
        {{down(VK_ESCAPE, 27)}, {27}, 0, "Escape, with its character"},
        {{down(VK_ESCAPE, 0)}, {27}, 0, "Escape without a character, as Wine gives it"},
        {{down(VK_UP, 0), down(VK_F5, 0), down(VK_HOME, 0), down(0, 0)}, {0, 0, 0, 0}, 0, "an arrow, a function key, Home, and Home as Wine gives it: no character, 0"},
        {{down('X', L'x', alt)}, {0}, 0, "Alt with a key"},
        {{down(VK_MENU, 0, alt), down('X', L'x', alt)}, {0}, 0, "Alt pressed alone first is no key"},
        {{down('Q', L'@', altgr)}, {'@'}, 0, "AltGr typing a character gives it"},
        {{down('E', 0x20ac, altgr)}, {0}, 0, "AltGr typing a character from 256 up"},
        {{down('A', 1, altgr)}, {0}, 0, "Ctrl+Alt+A brings its control code: Alt with a key, 0"},
        {{down(VK_OEM_MINUS, 0x1f, altgr), down(VK_SPACE, L' ', altgr)}, {0, ' '}, 0, "the last control code gives 0, a blank is the first character AltGr can type"},
        {{down('4', L'~', altgr), down(VK_BACK, 127, altgr)}, {'~', 0}, 0, "the last character below DEL is typed, DEL is a control code"},
        {{down(VK_SHIFT, 0, SHIFT_PRESSED), down('A', L'A', SHIFT_PRESSED)}, {'A'}, 0, "Shift alone is no key"},
        {{down(VK_CONTROL, 0, LEFT_CTRL_PRESSED), down(VK_RMENU, 0, RIGHT_ALT_PRESSED), down(VK_CAPITAL, 0),
          down(VK_NUMLOCK, 0), down(VK_SCROLL, 0), down(VK_LWIN, 0), down('B', L'b')},
         {'b'},
         0,
         "Ctrl, Alt, the lock keys and the Windows key alone are none either"},
        {{event_of_type(MOUSE_EVENT), event_of_type(FOCUS_EVENT), event_of_type(MENU_EVENT),
          event_of_type(WINDOW_BUFFER_SIZE_EVENT), up('Z', L'z'), down('C', L'c')},
         {'c'},
         0,
         "mouse, focus, menu, resize and key-up events are no keys"},
        {{down(0, 0xe9)}, {0xe9}, 0, "a character below 256 gives its code"},
        {{down(0, 0x20ac)}, {0}, 0, "one from 256 up gives 0"},
        {{down(0, 0xd83d), up(0, 0xd83d), down(0, 0xde00), up(0, 0xde00), down('N', L'n')}, {0, 'n'}, 0, "a surrogate pair is consumed whole: the next key is the next key"},
        {{down('A', L'a'), up('A', L'a'), down('B', L'b')}, {'a'}, 2, "keys typed ahead stay queued"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        FlushConsoleInputBuffer(console_input());
        type(c.events);
        for (const int code : c.codes) EXPECT_EQ(getch(), code);
        EXPECT_EQ(queued_events(), c.left);
    }
}

// With processed input on, the console turns a Ctrl-C key event into a
// control event as it arrives: so it is typed during the wait, and if it
// does not end the wait, an x does.
TEST_F(ConsoleTest, CtrlCIsTheKey3WithProcessedInputOffForTheWaitOnly) {
    const DWORD before = input_mode();
    ASSERT_NE(before & ENABLE_PROCESSED_INPUT, 0u) << "a console starts with processed input on";
    DWORD during = 0;
    std::thread typist([&] {
        during = wait_for_key_mode(before);
        type({down('C', 3, LEFT_CTRL_PRESSED)});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        type({down('X', L'x')});
    });
    EXPECT_EQ(getch(), 3);
    typist.join();
    EXPECT_EQ(during, before & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT))
        << "line input and echo stay as they were";
    EXPECT_EQ(input_mode(), before);
}

DWORD mode_seen_by_the_next_handler = 0;
bool next_handler_ran = false;

// Stands for whatever handles a control event after the console services'
// handler: by default, the end of the process.
BOOL WINAPI next_handler(DWORD) {
    mode_seen_by_the_next_handler = input_mode();
    next_handler_ran = true;
    return TRUE;
}

TEST_F(ConsoleTest, AControlEventInTheWaitRestoresTheModeFirst) {
    const DWORD before = input_mode();
    ASSERT_TRUE(SetConsoleCtrlHandler(next_handler, TRUE));
    std::thread other([before] {
        wait_for_key_mode(before);
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        type({down('K', L'k')});
    });
    EXPECT_EQ(getch(), 'k');
    other.join();
    SetConsoleCtrlHandler(next_handler, FALSE);
    ASSERT_TRUE(next_handler_ran) << "the event is passed on";
    EXPECT_EQ(mode_seen_by_the_next_handler, before);
}

class no_tie final : public flushable {
public:
    void flush() override {}
};

TEST_F(ConsoleTest, TheRestOfALongTypedLineIsNoKey) {
    // The reader takes the first 512 bytes of a 600-character line; a key
    // typed after the line is queued behind it.
    std::vector<INPUT_RECORD> typed = line(std::string(600, '7'));
    typed.push_back(down('K', L'k'));
    type(typed);
    standard_input keyboard;
    no_tie tie;
    input_stream in(keyboard, tie);
    ASSERT_EQ(in.peek(), '7');
    ASSERT_EQ(in.buffered_end() - in.buffered_begin(), 512);
    ASSERT_TRUE(in.last_refill_ended_inside_line());

    const auto start = std::chrono::steady_clock::now();
    skip_rest_of_typed_line();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "no waiting";
    EXPECT_EQ(getch(), 'k') << "the key typed after the line still counts";

    type(line("next"));
    char next[64];
    const std::size_t n = keyboard.read(next, sizeof next);
    EXPECT_EQ(std::string(next, n), "next\r\n") << "nothing of the long line is left for whoever reads next";
}

TEST_F(ConsoleTest, ClrscrBlanksTheWindowInTheColoursUnderTheCursor) {
    const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
    const SMALL_RECT window = info.srWindow;
    const auto width = static_cast<DWORD>(window.Right - window.Left + 1);
    const auto height = static_cast<DWORD>(window.Bottom - window.Top + 1);

    // Text everywhere, in one set of attributes; another, with reverse
    // video and underscore, under the cursor; a third for what is written.
    constexpr WORD elsewhere = FOREGROUND_GREEN | BACKGROUND_RED;
    constexpr WORD under_cursor = FOREGROUND_RED | FOREGROUND_INTENSITY | BACKGROUND_BLUE | BACKGROUND_INTENSITY |
                                  COMMON_LVB_REVERSE_VIDEO | COMMON_LVB_UNDERSCORE;
    DWORD n;
    for (SHORT row = window.Top; row <= window.Bottom; ++row) {
        FillConsoleOutputCharacterW(screen, L'#', width, COORD{window.Left, row}, &n);
        FillConsoleOutputAttribute(screen, elsewhere, width, COORD{window.Left, row}, &n);
    }
    const COORD cursor{static_cast<SHORT>(window.Left + 5), static_cast<SHORT>(window.Top + 3)};
    FillConsoleOutputAttribute(screen, under_cursor, 1, cursor, &n);
    SetConsoleCursorPosition(screen, cursor);
    SetConsoleTextAttribute(screen, FOREGROUND_BLUE);

    std::fflush(stdout);
    LARGE_INTEGER output_before, output_after;
    ASSERT_TRUE(GetFileSizeEx(GetStdHandle(STD_OUTPUT_HANDLE), &output_before)) << "standard output must be a file";
    clrscr();
    ASSERT_TRUE(GetFileSizeEx(GetStdHandle(STD_OUTPUT_HANDLE), &output_after));
    EXPECT_EQ(output_after.QuadPart, output_before.QuadPart) << "no byte to the redirected output";

    ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
    EXPECT_EQ(info.dwCursorPosition.X, window.Left);
    EXPECT_EQ(info.dwCursorPosition.Y, window.Top);
    std::vector<wchar_t> characters(width);
    std::vector<WORD> attributes(width);
    int cells_not_cleared = 0;
    for (SHORT row = window.Top; row <= window.Bottom; ++row) {
        ReadConsoleOutputCharacterW(screen, characters.data(), width, COORD{window.Left, row}, &n);
        ReadConsoleOutputAttribute(screen, attributes.data(), width, COORD{window.Left, row}, &n);
        for (DWORD i = 0; i < width; ++i) {
            // The colours under the cursor, bright background included; no
            // reverse video, no underscore.
            if (characters[i] != L' ' || attributes[i] != (under_cursor & 0xff)) ++cells_not_cleared;
        }
    }
    EXPECT_EQ(cells_not_cleared, 0) << "of " << width * height;
    CloseHandle(screen);
}

}  // namespace
}  // namespace distancia
