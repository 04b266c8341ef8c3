// The page's line input: what a POSIX terminal's line discipline does
// between the keyboard and the program, for the page's terminal.
//
// In line input, the mode a run starts in, each key as xterm.js sends it:
//   Enter (CR), Ctrl-J   the line and a line feed are delivered; CR LF echoed
//   Backspace (DEL)      the last character leaves the line and the screen
//   Ctrl-U               the whole line does
//   Ctrl-D               the line is delivered without a line end; on an
//                        empty line, the end of input (a read of 0)
//   Ctrl-C               ^C echoed, and the program ends with status 130
//                        (a terminal's SIGINT)
//   Ctrl-\               ^\ echoed, the program ends with status 131 (SIGQUIT)
//   Ctrl-Z               nothing: a page cannot suspend the program
//   any other character  joins the line, echoed; a control character as ^X
//                        (Escape as ^[, so a cursor key shows ^[[A), a tab
//                        as a tab
// A read takes at most one delivered line, or what a read before it left of
// one, as at a terminal; lines typed ahead wait their turn.
//
// In key mode each key's bytes (UTF-8) are passed on as they come, without
// echo and without Enter, and no key is special: Ctrl-C is the byte 3.  What
// was delivered but not read yet, and the line being typed, come first, as
// at a terminal when line input is turned off.
//
// Erasing writes BS, blank, BS for each column the character took, and the
// page's terminal has reverse wrap-around on, so that a BS at the start of
// a row continues on the row above.
'use strict';

class LineDiscipline {
    // screen: write(text) puts text on the terminal, `column` is where the
    // cursor stands (0 to cols, cols after the row's last column).
    // onSignal(status): Ctrl-C or Ctrl-\ ended the program with status.
    constructor(screen, cols, onSignal) {
        this.screen = screen;
        this.cols = cols;
        this.onSignal = onSignal;
        this.encoder = new TextEncoder();
        this.delivered = [];   // lines (Uint8Array); an empty one is the end of input
        this.taken = 0;        // bytes of delivered[0] that reads took
        this.line = [];        // the line being typed: {bytes, width} per character
        this.keyMode = false;
        this.keys = [];        // in key mode, the bytes not read yet
        this.wakers = [];
    }

    // Takes what the terminal sends for keys (xterm.js's onData).
    type(data) {
        if (this.keyMode) {
            this.keys.push(...this.encoder.encode(data));
            this.wake();
            return;
        }
        for (const character of data) this.typeInLine(character);
    }

    typeInLine(character) {
        const code = character.codePointAt(0);
        switch (code) {
        case 0x0d:
        case 0x0a:
            this.screen.write('\r\n');
            this.deliver('\n');
            return;
        case 0x7f:
            this.erase(1);
            return;
        case 0x15:
            this.erase(this.line.length);
            return;
        case 0x04:
            this.deliver('');
            return;
        case 0x03:
            this.screen.write('^C');
            this.onSignal(130);
            this.wake();
            return;
        case 0x1c:
            this.screen.write('^\\');
            this.onSignal(131);
            this.wake();
            return;
        case 0x1a:
            return;
        }
        let shown = character;
        let width = 1;
        if (code === 0x09) {
            const column = Math.min(this.screen.column, this.cols - 1);
            width = Math.min(this.cols - 1, column - (column % 8) + 8) - column;
        } else if (code < 0x20) {
            shown = '^' + String.fromCharCode(code + 0x40);
            width = 2;
        }
        this.line.push({bytes: this.encoder.encode(character), width});
        this.screen.write(shown);
    }

    erase(characters) {
        let echo = '';
        for (let i = 0; i < characters && this.line.length > 0; ++i) {
            echo += '\b \b'.repeat(this.line.pop().width);
        }
        this.screen.write(echo);
    }

    lineBytes() {
        const bytes = [];
        for (const character of this.line) bytes.push(...character.bytes);
        this.line = [];
        return bytes;
    }

    deliver(end) {
        this.delivered.push(Uint8Array.from([...this.lineBytes(), ...this.encoder.encode(end)]));
        this.wake();
    }

    // A read of at most `capacity` bytes: the bytes (none at the end of
    // input), or null when no line is delivered yet.
    read(capacity) {
        if (this.delivered.length === 0) return null;
        const line = this.delivered[0];
        const bytes = line.subarray(this.taken, this.taken + capacity);
        this.taken += bytes.length;
        if (this.taken === line.length) {
            this.delivered.shift();
            this.taken = 0;
        }
        return bytes;
    }

    // Drops the rest of the line that the last read began, if it left one.
    skipTypedLine() {
        if (this.taken === 0) return;
        this.delivered.shift();
        this.taken = 0;
    }

    setKeyMode(on) {
        this.keyMode = on;
        if (!on) return;
        for (const [i, line] of this.delivered.entries()) {
            this.keys.push(...line.subarray(i === 0 ? this.taken : 0));
        }
        this.keys.push(...this.lineBytes());
        this.delivered = [];
        this.taken = 0;
    }

    // In key mode, the next byte, or undefined when none is there.
    keyByte() { return this.keys.shift(); }

    // A promise kept when something new can be read, or the program ended.
    input() { return new Promise((resolve) => this.wakers.push(resolve)); }

    wake() {
        const wakers = this.wakers;
        this.wakers = [];
        for (const resolve of wakers) resolve();
    }
}
