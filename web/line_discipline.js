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
//   Ctrl-S, Ctrl-Q       flow control (ixon), never in the line: Ctrl-S holds
//                        all output, the echo and the program's, until Ctrl-Q
//   any other character  joins the line, echoed; a control character as ^X
//                        (Escape as ^[, so a cursor key shows ^[[A), a tab
//                        as a tab
// A read takes at most one delivered line, or what a read before it left of
// one, as at a terminal; lines typed ahead wait their turn.
//
// A line keeps at most 4095 bytes, as Linux's terminals do (their buffer
// holds 4096): past them each character that comes is still echoed, but
// only takes the 4096th place, in place of the one before it.  Every
// character first drops what stands there, so that Enter delivers the 4095
// bytes and the line end, and Backspace erases the last of the 4095.  A
// character of several bytes that does not fit leaves in the line what fits
// of it.
//
// The program's output passes here too (its line feeds as CR LF).  While
// output is held, the program's writes wait for the terminal to take them,
// as at a terminal: on Ctrl-Q the held echo comes first, then what the
// program wrote, and the program gets to key mode only then, so that what is
// typed before Ctrl-Q is still line input.  Ctrl-C and Ctrl-\ let the output
// run again, but what it held is never written: the terminal flushes its
// echo with the line, and the program they end never finishes the write it
// waited in.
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
        this.size = 0;         // its bytes
        this.last = undefined; // the byte in the place after them, when they are 4095
        this.keyMode = false;
        this.keyModeWaiting = false;  // asked for while output was held
        this.keys = [];        // in key mode, the bytes not read yet
        this.held = null;      // while output is held: {echo, output} not written yet
        this.wakers = [];
    }

    // The program's output: each line feed as CR LF (onlcr).
    write(text) {
        text = text.replaceAll('\n', '\r\n');
        if (this.held) {
            this.held.output += text;
        } else {
            this.screen.write(text);
        }
    }

    echo(text) {
        if (this.held) {
            this.held.echo += text;
        } else {
            this.screen.write(text);
        }
    }

    // Takes what the terminal sends for keys (xterm.js's onData).
    type(data) {
        if (this.keyMode) {
            // One byte at a time: a paste may be longer than a call's arguments can be.
            for (const byte of this.encoder.encode(data)) this.keys.push(byte);
            this.wake();
            return;
        }
        for (const character of data) this.typeInLine(character);
    }

    typeInLine(character) {
        this.last = undefined;
        const code = character.codePointAt(0);
        switch (code) {
        case 0x0d:
        case 0x0a:
            this.echo('\r\n');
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
            this.signal('^C', 130);
            return;
        case 0x1c:
            this.signal('^\\', 131);
            return;
        case 0x1a:
            return;
        case 0x13:
            this.held ??= {echo: '', output: ''};
            return;
        case 0x11:
            this.release();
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
        const bytes = this.encoder.encode(character);
        const room = LineDiscipline.lineLimit - this.size;
        if (bytes.length <= room) {
            this.line.push({bytes, width});
            this.size += bytes.length;
        } else {
            if (room > 0) {
                this.line.push({bytes: bytes.subarray(0, room), width});
                this.size += room;
            }
            this.last = bytes[bytes.length - 1];
        }
        this.echo(shown);
    }

    erase(characters) {
        let echo = '';
        for (let i = 0; i < characters && this.line.length > 0; ++i) {
            const character = this.line.pop();
            this.size -= character.bytes.length;
            echo += '\b \b'.repeat(character.width);
        }
        this.echo(echo);
    }

    // Ctrl-C or Ctrl-\: the output runs again, without what it held.
    signal(shown, status) {
        this.held = null;
        this.echo(shown);
        this.onSignal(status);
        this.wake();
    }

    // Ctrl-Q: the held output is written, echo first, and key mode, if the
    // program asked for it meanwhile, begins.
    release() {
        if (!this.held) return;
        const {echo, output} = this.held;
        this.held = null;
        this.screen.write(echo + output);
        if (this.keyModeWaiting) {
            this.keyModeWaiting = false;
            this.setKeyMode(true);
            if (this.keys.length > 0) this.wake();
        }
    }

    lineBytes() {
        const bytes = [];
        for (const character of this.line) bytes.push(...character.bytes);
        this.line = [];
        this.size = 0;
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
        if (on && this.held) {
            this.keyModeWaiting = true;
            return;
        }
        this.keyMode = on;
        if (!on) return;
        for (const [i, line] of this.delivered.entries()) {
            for (const byte of line.subarray(i === 0 ? this.taken : 0)) this.keys.push(byte);
        }
        for (const byte of this.lineBytes()) this.keys.push(byte);
        if (this.last !== undefined) this.keys.push(this.last);
        this.last = undefined;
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

// The bytes of a line that a Linux terminal keeps: its buffer less one.
LineDiscipline.lineLimit = 4095;
