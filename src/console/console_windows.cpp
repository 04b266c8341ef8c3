// The console services on the Windows console.
//
// The standard handles are read and written as bytes (ReadFile, WriteFile),
// with no C runtime in between.  Output is text: each "\n" goes out as
// CR LF, as the system's text files end their lines.
//
// Console calls of clrscr, on the console's own screen buffer (CONOUT$,
// there also when standard output is redirected), never on standard output:
//   GetConsoleScreenBufferInfo    the buffer's size, the visible window and
//                                 the cursor
//   ReadConsoleOutputAttribute    the attributes of the cell under the cursor
//   FillConsoleOutputCharacterW   a blank in every cell of the window's rows,
//                                 across the buffer's full width
//   FillConsoleOutputAttribute    those attributes' colours in the same cells
//   SetConsoleWindowInfo          the window to the buffer's left edge, where
//                                 each line end brings the text back
//   SetConsoleCursorPosition      the cursor to column 0 of the window's top
//
// Console modes (GetConsoleMode, SetConsoleMode), each changed only on a
// handle that is a console and only where found otherwise:
//   for the whole run (standard_input, standard_output), turned on:
//     ENABLE_LINE_INPUT, ENABLE_ECHO_INPUT   the answers are typed lines,
//                                            edited and echoed by the console
//     ENABLE_PROCESSED_INPUT                 Ctrl-C ends the program while
//                                            an answer is typed
//     ENABLE_PROCESSED_OUTPUT                "\r\n" ends a line instead of
//                                            showing as two glyphs
//     ENABLE_WRAP_AT_EOL_OUTPUT              a long line goes on in the next
//                                            row
//   for getch's wait, turned off:
//     ENABLE_LINE_INPUT, ENABLE_ECHO_INPUT   the console's line editing takes
//                                            Ctrl-S and Pause for itself (to
//                                            pause output): off, they are keys
//     ENABLE_PROCESSED_INPUT                 Ctrl-C arrives as the key 3
//                                            instead of a control event that
//                                            ends the process
//     ENABLE_VIRTUAL_TERMINAL_INPUT          keys typed from now on arrive as
//                                            key events, not as sequences
//   The rest of each mode stays as found.  Every change goes through one
//   table of the modes found, one entry per owner (standard output,
//   standard input, the wait), and each owner puts its mode back as it
//   ends.  The ways out, all with the modes found put back:
//     the end of the wait, then of the run       each owner, innermost first
//     a control event (Ctrl-C with processed    the control handler
//     input on, Ctrl-Break, the console's        (SetConsoleCtrlHandler) puts
//     close, logoff, shutdown)                   back every entry, innermost
//                                                first, then passes the event
//                                                on, so that its default
//                                                handling still ends the
//                                                process
//   TerminateProcess cannot be caught, nor, under Wine, a signal sent to the
//   process (SIGTERM, SIGHUP, SIGQUIT).
//
// Key events (ReadConsoleInputW; PeekConsoleInputW and WaitForSingleObject
// on the input handle where a key's parts may still be coming) and what
// getch makes of them:
//   key-up events; Shift, Ctrl, Alt, the Windows keys and the lock keys
//     alone; mouse, focus, menu and resize events      no key: wait on
//   a dead key: no character, and ToUnicodeEx, with
//     the key's Shift, Ctrl and Alt (AltGr), finds it
//     dead in the thread's layout (GetKeyboardLayout);
//     not with Alt alone                               no key: what it
//                                                      composes comes
//                                                      with the next key
//   a character (UnicodeChar) below 256                its code
//   a character from 256 up                            0
//   a high surrogate                                   0, with its low half,
//                                                      waited for up to
//                                                      low_half_wait_ms
//   Escape (some consoles give it UnicodeChar 0)       the characters of the
//     or the character ESC, without Alt                key-downs that follow
//                                                      decoded as key_decoder.h
//                                                      lists: 27 alone, 0 for
//                                                      a key's sequence (VT
//                                                      input was on when it
//                                                      was typed), no key for
//                                                      a report
//   any other key without a character (arrows, function keys,
//     Home, End, Insert, Delete, ...)                  0
//   Alt with a key, also with Ctrl                     0
//   except Alt with Ctrl (AltGr) typing a printable
//     character (no control code, no DEL)              that character
#include "console/console.h"
#include "console/crlf_writer.h"
#include "console/key_decoder.h"
#include "console/redirected_key.h"

#include <windows.h>

#include <algorithm>
#include <array>

namespace distancia {

namespace {

HANDLE input_handle() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE output_handle() { return GetStdHandle(STD_OUTPUT_HANDLE); }

bool is_console(HANDLE handle) {
    DWORD mode;
    return GetConsoleMode(handle, &mode) != 0;
}

// Reads at most `capacity` bytes of `handle`; 0 at the end of input or on
// an error (a pipe whose writer has gone reports ERROR_BROKEN_PIPE).
std::size_t read_some(HANDLE handle, char* buffer, std::size_t capacity) {
    const auto request = static_cast<DWORD>(std::min<std::size_t>(capacity, MAXDWORD));
    for (;;) {
        DWORD n = 0;
        SetLastError(ERROR_SUCCESS);
        const bool ok = ReadFile(handle, buffer, request, &n, nullptr) != 0;
        if (ok && n > 0) return n;
        // Ctrl-C in the console's line input aborts the read, and the
        // console's default handling ends the process on a thread of its
        // own: nothing more may be written meanwhile, so read on.
        if (GetLastError() == ERROR_OPERATION_ABORTED && is_console(handle)) continue;
        return 0;
    }
}

// Writes all of `text` to `handle`; gives up silently on an error.
void write_fully(HANDLE handle, std::string_view text) {
    while (!text.empty()) {
        const auto request = static_cast<DWORD>(std::min<std::size_t>(text.size(), MAXDWORD));
        DWORD n = 0;
        if (WriteFile(handle, text.data(), request, &n, nullptr) == 0 || n == 0) return;
        text.remove_prefix(n);
    }
}

// A standard handle's bytes as they are, read and written.
class handle_bytes final : public byte_source, public byte_sink {
public:
    explicit handle_bytes(HANDLE handle) : handle_(handle) {}
    std::size_t read(char* buffer, std::size_t capacity) override { return read_some(handle_, buffer, capacity); }
    void write(std::string_view text) override { write_fully(handle_, text); }

private:
    HANDLE handle_;
};

// Who changes a console mode, outermost first.
enum class mode_owner {
    output,  // standard_output, for the run
    input,   // standard_input, for the run
    wait,    // getch's wait, from the mode that standard_input has set
};

// The modes found, one entry per owner, kept for the control handler,
// which runs on a thread that the system starts for the event: the lock
// keeps it from putting an entry back while its owner changes it.
struct found_mode {
    HANDLE console = nullptr;  // none while its owner holds no change
    DWORD mode = 0;
};
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): the control handler, which the system calls with the event alone, shares them
SRWLOCK found_modes_lock = SRWLOCK_INIT;
std::array<found_mode, 3> found_modes;
// Set by the control handler: the process is ending.  The handler passes
// the event on, and the default handling ends the process only after it
// has returned; a mode changed in between (the wait's, just after the last
// answer, or standard input's at the start) would be left for the next
// program, so none changes any more.  Should a later handler keep the
// event, the program goes on with the modes as found.
bool ending = false;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

found_mode& entry(mode_owner owner) { return found_modes[static_cast<std::size_t>(owner)]; }

// Puts every mode found back, innermost first, and passes the event on to
// the next handler, by default the process's end.  The entries stay, so
// that the owners, should the program go on, put them back once more.
// The system calls it once per registration, and each change registers it
// once: with several changes held it runs several times in a row, each
// time putting the same modes back, which is harmless.
BOOL WINAPI on_control_event(DWORD) {
    AcquireSRWLockExclusive(&found_modes_lock);
    ending = true;
    for (std::size_t i = found_modes.size(); i-- > 0;)
        if (found_modes[i].console != nullptr) SetConsoleMode(found_modes[i].console, found_modes[i].mode);
    ReleaseSRWLockExclusive(&found_modes_lock);
    return FALSE;
}

// For `owner`: turns the bits `on` on and `off` off in the mode of
// `console`, when it is a console and its mode differs from that, until
// put_back_mode(owner), and not at all once a control event is ending the
// process.  One change per owner at a time.
void change_mode(mode_owner owner, HANDLE console, DWORD on, DWORD off) {
    DWORD found;
    if (GetConsoleMode(console, &found) == 0) return;
    const DWORD wanted = (found | on) & ~off;
    if (wanted == found) return;
    // The handler is there before the mode changes and stays until it is
    // put back: one registration per change, each undone by its own.
    if (SetConsoleCtrlHandler(on_control_event, TRUE) == 0) return;
    AcquireSRWLockExclusive(&found_modes_lock);
    const bool changed = !ending && SetConsoleMode(console, wanted) != 0;
    if (changed) entry(owner) = {console, found};
    ReleaseSRWLockExclusive(&found_modes_lock);
    if (!changed) SetConsoleCtrlHandler(on_control_event, FALSE);
}

// Puts back the mode that change_mode found for `owner`, if it changed one.
void put_back_mode(mode_owner owner) {
    AcquireSRWLockExclusive(&found_modes_lock);
    found_mode& found = entry(owner);
    const bool held = found.console != nullptr;
    if (held) SetConsoleMode(found.console, found.mode);
    found = {};
    ReleaseSRWLockExclusive(&found_modes_lock);
    if (held) SetConsoleCtrlHandler(on_control_event, FALSE);
}

constexpr DWORD line_input = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

// Single-key mode for getch's wait, for the guard's lifetime.
class key_mode {
public:
    explicit key_mode(HANDLE input) {
        change_mode(mode_owner::wait, input, 0,
                    line_input | ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
    }
    ~key_mode() { put_back_mode(mode_owner::wait); }
    key_mode(const key_mode&) = delete;
    key_mode& operator=(const key_mode&) = delete;
};

bool is_modifier(WORD virtual_key) {
    switch (virtual_key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
        return true;
    default:
        return false;
    }
}

// The API's events are tagged unions: EventType names the member of Event
// that holds the event, and a key event's character is the UnicodeChar of
// its uChar, since the console is read through the W functions.
const KEY_EVENT_RECORD* key_event(const INPUT_RECORD& record) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-union-access): the member that EventType names
    return record.EventType == KEY_EVENT ? &record.Event.KeyEvent : nullptr;
}
wchar_t character(const KEY_EVENT_RECORD& key) {
    return key.uChar.UnicodeChar;  // NOLINT(cppcoreguidelines-pro-type-union-access): the member that the W functions fill
}

bool is_high_surrogate(wchar_t c) { return c >= 0xd800 && c <= 0xdbff; }
bool is_low_surrogate(wchar_t c) { return c >= 0xdc00 && c <= 0xdfff; }

// Waits until an event is queued, until `deadline` (a time of
// GetTickCount64) at the latest, and copies the first into `record`
// without taking it.  False when none came in time, or the console has
// gone.
bool peek_by(HANDLE input, ULONGLONG deadline, INPUT_RECORD& record) {
    for (;;) {
        DWORD n = 0;
        if (PeekConsoleInputW(input, &record, 1, &n) == 0) return false;
        if (n == 1) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        const auto wait = static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, INFINITE - 1));
        if (WaitForSingleObject(input, wait) == WAIT_FAILED) return false;
    }
}

void take_event(HANDLE input) {
    INPUT_RECORD record;
    DWORD n = 0;
    ReadConsoleInputW(input, &record, 1, &n);
}

// The one rule by which the parts of a key (a pair's low half, a
// sequence's characters, their key-ups) are taken from the queue: takes
// the key-ups and the events that are no key events (mouse, focus, menu,
// resize) as they come, until `deadline`, and copies the next key-down
// into `key`, left queued for the caller to take or leave.  False when no
// key-down came in time; a deadline already past takes what is queued
// now and waits for nothing.
bool next_key_down(HANDLE input, ULONGLONG deadline, KEY_EVENT_RECORD& key) {
    INPUT_RECORD record;
    while (peek_by(input, deadline, record)) {
        if (const KEY_EVENT_RECORD* event = key_event(record); event != nullptr && event->bKeyDown != FALSE) {
            key = *event;
            return true;
        }
        take_event(input);
    }
    return false;
}

// The low half of a pair comes with its high half from one keystroke (an
// input method, a paste), but may be delivered later.  Waiting a second
// for it costs a typist nothing: a key has been pressed, and the wait ends
// as soon as the low half is there; only a lone high half, which no
// keyboard sends alone, ends the program a second later.
constexpr ULONGLONG low_half_wait_ms = 1000;

// After the key-down of a high surrogate: takes the key-down of its low
// surrogate, waiting for it up to low_half_wait_ms.  Any other key-down
// stays for later.
void consume_low_surrogate(HANDLE input) {
    KEY_EVENT_RECORD key;
    if (next_key_down(input, GetTickCount64() + low_half_wait_ms, key) && is_low_surrogate(character(key)))
        take_event(input);
}

// Takes the events queued now up to the next key-down, without waiting:
// the key-ups of the last character of a sequence or a pair, which came
// with it.
void take_queued_key_ups(HANDLE input) {
    KEY_EVENT_RECORD key;
    next_key_down(input, 0, key);
}

// What follows an Escape, for the key decoder: the characters of the
// key-downs as they come.  A key-down without a character is a key of its
// own: it ends the form and stays queued.  The decoder knows bytes, not
// UTF-16: a character from 0x80 up is taken as 0xff, which continues no
// form and starts none, so it simply ends the form; a high surrogate is
// taken with its low half, as one character.  Only decode_escape reads
// from it, always with sequence_timeout_ms: a negative timeout, which
// would mean for ever, never comes, and is taken as none.
class following_characters final : public key_byte_source {
public:
    explicit following_characters(HANDLE input) : input_(input) {}

    int next_byte(int timeout_ms) override {
        const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max(timeout_ms, 0));
        KEY_EVENT_RECORD key;
        if (!next_key_down(input_, deadline, key) || character(key) == 0) return -1;
        take_event(input_);
        const wchar_t c = character(key);
        if (is_high_surrogate(c)) consume_low_surrogate(input_);
        return c < 0x80 ? c : 0xff;
    }

private:
    HANDLE input_;
};

bool alt_pressed(const KEY_EVENT_RECORD& key) {
    return (key.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
}
bool ctrl_pressed(const KEY_EVENT_RECORD& key) {
    return (key.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
}

// A dead key's press carries no character; the console delivers the
// character it composes with the next key as that key's.  The layout
// tells a dead key on every layer (Shift, AltGr) through ToUnicodeEx with
// the key's modifiers, which returns -1 for it; keep_keyboard_state asks
// it to leave the thread's keyboard state as it is (a console program's
// thread translates no key of its own, so a system that ignores the flag
// changes nothing that counts).  With Alt alone the press is an Alt
// combination like any other.
bool is_dead_key(const KEY_EVENT_RECORD& key) {
    if (character(key) != 0 || (alt_pressed(key) && !ctrl_pressed(key))) return false;
    std::array<BYTE, 256> state{};
    constexpr BYTE pressed = 0x80, toggled = 0x01;
    if ((key.dwControlKeyState & SHIFT_PRESSED) != 0) state[VK_SHIFT] = pressed;
    if (ctrl_pressed(key)) state[VK_CONTROL] = pressed;
    if (alt_pressed(key)) state[VK_MENU] = pressed;
    if ((key.dwControlKeyState & CAPSLOCK_ON) != 0) state[VK_CAPITAL] = toggled;
    std::array<wchar_t, 8> typed{};
    constexpr UINT keep_keyboard_state = 0x4;
    return ToUnicodeEx(key.wVirtualKeyCode, key.wVirtualScanCode, state.data(), typed.data(),
                       static_cast<int>(typed.size()), keep_keyboard_state, GetKeyboardLayout(0)) < 0;
}

// The code of a key-down event that is a key (no modifier alone, no dead
// key), or no_key for a report that came as a sequence.  AltGr comes as
// Ctrl and Alt pressed together, just like Ctrl+Alt: what AltGr types is
// printable, while Ctrl+Alt+A brings the control code 1, an Alt
// combination like Alt+A.
int key_code(HANDLE input, const KEY_EVENT_RECORD& key) {
    const wchar_t c = character(key);
    const bool alt = alt_pressed(key);
    const bool escape = c == 27 || (c == 0 && key.wVirtualKeyCode == VK_ESCAPE);
    if (escape && !alt) {
        following_characters rest(input);
        const int code = decode_escape(rest);
        take_queued_key_ups(input);
        return code;
    }
    if (c == 0) return 0;
    if (is_high_surrogate(c)) {
        consume_low_surrogate(input);
        take_queued_key_ups(input);
        return 0;
    }
    const bool types_printable = c >= 32 && c != 127;
    if (alt && !(ctrl_pressed(key) && types_printable)) return 0;
    return c < 256 ? c : 0;
}

// One key from the console input.  0 when the console goes away.
int next_key(HANDLE input) {
    for (;;) {
        INPUT_RECORD record;
        DWORD n = 0;
        if (ReadConsoleInputW(input, &record, 1, &n) == 0 || n == 0) return 0;
        const KEY_EVENT_RECORD* event = key_event(record);
        if (event == nullptr) continue;
        const KEY_EVENT_RECORD& key = *event;
        if (key.bKeyDown == FALSE || is_modifier(key.wVirtualKeyCode) || is_dead_key(key)) continue;
        const int code = key_code(input, key);
        if (code != no_key) return code;
    }
}

// The colours of an attribute: the low byte, foreground and background
// with their intensity bits.  The high byte holds the grid lines, reverse
// video and underscore.
constexpr WORD colours_only = 0x00ff;

}  // namespace

standard_input::standard_input() : terminal_(is_console(input_handle())) {
    change_mode(mode_owner::input, input_handle(), line_input | ENABLE_PROCESSED_INPUT, 0);
}
standard_input::~standard_input() { put_back_mode(mode_owner::input); }

standard_output::standard_output() {
    change_mode(mode_owner::output, output_handle(), ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT, 0);
}
standard_output::~standard_output() { put_back_mode(mode_owner::output); }

std::size_t standard_input::read(char* buffer, std::size_t capacity) {
    return read_some(input_handle(), buffer, capacity);
}

void standard_output::write(std::string_view text) {
    std::array<char, 512> staging{};
    handle_bytes raw(output_handle());
    write_crlf(text, staging, raw);
}

bool standard_output::is_terminal() { return is_console(output_handle()); }

void clrscr() {
    HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE) return;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(screen, &info) != 0) {
        // Nothing has been written yet: the cell under the cursor has the
        // colours it had as the program started.
        WORD attributes = info.wAttributes;
        DWORD n = 0;
        ReadConsoleOutputAttribute(screen, &attributes, 1, info.dwCursorPosition, &n);
        attributes &= colours_only;
        const SMALL_RECT window = info.srWindow;
        const auto cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(window.Bottom - window.Top + 1);
        const COORD top_left{0, window.Top};
        FillConsoleOutputCharacterW(screen, L' ', cells, top_left, &n);
        FillConsoleOutputAttribute(screen, attributes, cells, top_left, &n);
        const SMALL_RECT at_left_edge{0, window.Top, static_cast<SHORT>(window.Right - window.Left), window.Bottom};
        SetConsoleWindowInfo(screen, TRUE, &at_left_edge);
        SetConsoleCursorPosition(screen, top_left);
    }
    CloseHandle(screen);
}

int getch() {
    HANDLE input = input_handle();
    if (is_console(input)) {
        const key_mode mode(input);
        return next_key(input);
    }
    handle_bytes bytes(input);
    return redirected_key(bytes);
}

void skip_rest_of_typed_line() {
    HANDLE input = input_handle();
    DWORD mode;
    if (GetConsoleMode(input, &mode) == 0 || (mode & ENABLE_LINE_INPUT) == 0) return;
    // The console's line input hands a typed line out whole, up to its
    // CR LF, before it takes the next: what the reader had no room for is
    // still there, and a read returns it at once.
    std::array<char, 512> rest{};
    for (;;) {
        const std::size_t n = read_some(input, rest.data(), rest.size());
        if (n == 0 || rest[n - 1] == '\n') return;
    }
}

}  // namespace distancia
