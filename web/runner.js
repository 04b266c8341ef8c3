// The page's runner: the terminal, the module's system interface, and the
// asyncify driver that lets the module wait for keys.
//
// The module (src/console/console_web.cpp) imports from WASI only fd_read,
// fd_write, fd_fdstat_get, environ_sizes_get, environ_get and proc_exit,
// and three functions of its own; the page gives exactly those:
//   fd_read(0)        a read of the line discipline (line_discipline.js)
//   fd_write(1, 2)    the bytes to the terminal, through the discipline
//   fd_fdstat_get     0, 1 and 2 are a terminal: character devices that
//                     cannot seek, which is what isatty looks for
//   environ           TERM=xterm-256color alone
//   proc_exit         ends the run with the status
//   key_mode, key_byte, skip_typed_line   the line discipline's key mode,
//                     its bytes, and the rest of a long line dropped
// fd_read and key_byte may have to wait.  The build passed the module
// through binaryen's asyncify, so such an import can unwind the module's
// calls into its suspension area (the asyncify_* exports) and return; the
// driver then waits for the keys, and enters _start again to rewind the
// calls, which reach the import once more, now with an answer.  An import
// that can answer at once suspends nothing.
//
// Each run instantiates the compiled module afresh, on a reset terminal.
'use strict';

(() => {
    // The page's own words, one row each, one column per language (in the
    // order of `languages`).  The page speaks the first of the browser's
    // languages (navigator.languages, else navigator.language) that has a
    // column, by its primary tag (es-ES and es-419 are es), and English
    // when none has; the dialogue itself is the program's, in Spanish
    // whatever the page speaks.  A language is one more column.
    const languages = ['en', 'es'];
    const words = {
        status: ['status', 'estado de salida'],  // before the exit status: "status 13"
        again: ['run again', 'Volver a ejecutar'],  // the button that starts the program anew
        stopped: ['stopped:', 'detenido:'],     // before what stopped the module, if it failed
    };
    const asked = navigator.languages?.length ? navigator.languages : [navigator.language ?? ''];
    const spoken = asked.map((tag) => tag.split('-')[0].toLowerCase()).find((tag) => languages.includes(tag)) ?? 'en';
    const language = languages.indexOf(spoken);
    document.documentElement.lang = spoken;
    const say = (word) => words[word][language];

    const cols = 80;
    const rows = 25;
    const terminal = new Terminal({cols, rows, scrollback: 1000, fontFamily: 'monospace'});
    terminal.open(document.getElementById('terminal'));
    window.terminal = terminal;  // what the page's tests read
    const outcome = document.getElementById('outcome');
    const again = document.getElementById('again');
    again.textContent = say('again');

    // The terminal, and the column its cursor stands in after what was
    // written (cols: after the row's last column, before the wrap), as the
    // line discipline needs it to erase a tab.  The program writes text,
    // line ends and clrscr's ESC [ H ESC [ 2 J; the discipline its echo.
    const screen = {
        column: 0,
        write(text) {
            for (let i = 0; i < text.length; ++i) {
                const character = text[i];
                if (character === '\r') {
                    this.column = 0;
                } else if (character === '\b') {
                    this.column = this.column > 0 ? Math.min(this.column, cols) - 1 : cols - 1;
                } else if (character === '\t') {
                    const column = Math.min(this.column, cols - 1);
                    this.column = Math.min(cols - 1, column - (column % 8) + 8);
                } else if (character === '\x1b') {
                    // ESC [, parameters, and a final byte from @ to ~.
                    if (text[i + 1] === '[') ++i;
                    while (++i < text.length && !(text[i] >= '@' && text[i] <= '~')) {
                    }
                    if (text[i] === 'H') this.column = 0;
                } else if (character >= ' ') {
                    this.column = this.column >= cols ? 1 : this.column + 1;
                }
            }
            terminal.write(text);
        },
    };

    const bytes = document.getElementById('module').textContent.trim();
    const compiled = WebAssembly.compile(Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0)));

    const ESUCCESS = 0;
    const EBADF = 8;
    const CHARACTER_DEVICE = 2;
    const RIGHTS_READ_WRITE = (1n << 1n) | (1n << 6n);  // fd_read, fd_write: no seek, no tell
    const ASYNCIFY_UNWINDING = 1;
    const ASYNCIFY_REWINDING = 2;
    const environment = ['TERM=xterm-256color'].map((entry) => new TextEncoder().encode(entry + '\0'));

    class Exit {
        constructor(status) { this.status = status; }
    }

    // The line discipline of the run that takes keys: none before the first,
    // after a run's end, and once Ctrl-C or Ctrl-\ has ended it.
    let typing = null;
    terminal.onData((data) => typing?.type(data));

    // Keys that xterm sends and xterm.js does not: keypad 5 without NumLock
    // (KP_Begin, which the browser names Clear), Ctrl-2 (NUL, as Ctrl-Space),
    // Ctrl-/ and Ctrl-^ (Shift-6), as [key, Ctrl, Shift, what is sent].
    const keysOfXterm = [
        ['Clear', false, false, '\x1b[E'],
        ['2', true, false, '\x00'],
        ['/', true, false, '\x1f'],
        ['^', true, true, '\x1e'],
    ];
    terminal.attachCustomKeyEventHandler((event) => {
        const sent = keysOfXterm.find(([key, ctrl, shift]) => event.key === key && event.ctrlKey === ctrl &&
            event.shiftKey === shift && !event.altKey && !event.metaKey)?.[3];
        if (sent === undefined) return true;
        event.preventDefault();
        if (event.type === 'keydown') typing?.type(sent);
        return false;
    });

    async function start() {
        outcome.textContent = '';
        again.hidden = true;
        terminal.reset();
        terminal.write('\x1b[?45h');  // reverse wrap-around, for the discipline's erase
        screen.column = 0;
        let interrupted = null;
        const discipline = new LineDiscipline(screen, cols, (status) => {
            interrupted = status;
            typing = null;
        });
        typing = discipline;
        terminal.focus();
        let status;
        try {
            status = await drive(await compiled, discipline, () => interrupted);
        } catch (error) {
            status = null;
            outcome.textContent = `${say('stopped')} ${error}`;
        }
        typing = null;
        await new Promise((resolve) => terminal.write('', resolve));  // everything on screen
        if (status !== null) outcome.textContent = `${say('status')} ${status}`;
        // The keys go to the button now: Enter or Space runs the program again.
        again.hidden = false;
        again.focus();
    }

    // One run of the module to its end: its exit status, or the status of
    // the signal that Ctrl-C or Ctrl-\ gave while it waited.
    async function drive(module, discipline, interrupted) {
        let exports = null;
        const memory = () => new DataView(exports.memory.buffer);
        let area = 0;
        let areaStart = 0;
        let waiting = null;  // what the suspended import waits for

        const resuming = () => {
            if (exports.asyncify_get_state() !== ASYNCIFY_REWINDING) return false;
            exports.asyncify_stop_rewind();
            return true;
        };
        const suspend = (promise) => {
            waiting = promise;
            memory().setUint32(area, areaStart, true);
            exports.asyncify_start_unwind(area);
            return 0;
        };
        const output = new TextDecoder();

        const wasi = {
            fd_read(fd, iovs, count, read) {
                if (fd !== 0) return EBADF;
                resuming();
                const view = memory();
                let capacity = 0;
                for (let i = 0; i < count; ++i) capacity += view.getUint32(iovs + 8 * i + 4, true);
                const got = discipline.read(capacity);
                if (got === null) return suspend(discipline.input());
                let offset = 0;
                for (let i = 0; i < count && offset < got.length; ++i) {
                    const base = view.getUint32(iovs + 8 * i, true);
                    const length = Math.min(view.getUint32(iovs + 8 * i + 4, true), got.length - offset);
                    new Uint8Array(exports.memory.buffer, base, length).set(got.subarray(offset, offset + length));
                    offset += length;
                }
                view.setUint32(read, got.length, true);
                return ESUCCESS;
            },
            fd_write(fd, iovs, count, written) {
                if (fd !== 1 && fd !== 2) return EBADF;
                const view = memory();
                let total = 0;
                for (let i = 0; i < count; ++i) {
                    const base = view.getUint32(iovs + 8 * i, true);
                    const length = view.getUint32(iovs + 8 * i + 4, true);
                    const text = output.decode(new Uint8Array(exports.memory.buffer, base, length), {stream: true});
                    discipline.write(text);
                    total += length;
                }
                view.setUint32(written, total, true);
                return ESUCCESS;
            },
            fd_fdstat_get(fd, stat) {
                if (fd > 2) return EBADF;
                const view = memory();
                view.setUint8(stat, CHARACTER_DEVICE);
                view.setUint16(stat + 2, 0, true);
                view.setBigUint64(stat + 8, RIGHTS_READ_WRITE, true);
                view.setBigUint64(stat + 16, 0n, true);
                return ESUCCESS;
            },
            environ_sizes_get(count, size) {
                const view = memory();
                view.setUint32(count, environment.length, true);
                view.setUint32(size, environment.reduce((sum, entry) => sum + entry.length, 0), true);
                return ESUCCESS;
            },
            environ_get(pointers, buffer) {
                const view = memory();
                for (const [i, entry] of environment.entries()) {
                    view.setUint32(pointers + 4 * i, buffer, true);
                    new Uint8Array(exports.memory.buffer, buffer, entry.length).set(entry);
                    buffer += entry.length;
                }
                return ESUCCESS;
            },
            proc_exit(status) { throw new Exit(status); },
        };
        const host = {
            key_mode(on) { discipline.setKeyMode(on !== 0); },
            key_byte(timeoutMs) {
                const resumed = resuming();
                const byte = discipline.keyByte();
                if (byte !== undefined) return byte;
                if (resumed && timeoutMs >= 0) return -1;  // woken by the timeout
                const key = discipline.input();
                if (timeoutMs < 0) return suspend(key);
                return suspend(Promise.race([key, new Promise((resolve) => setTimeout(resolve, timeoutMs))]));
            },
            skip_typed_line() { discipline.skipTypedLine(); },
        };

        const instance = await WebAssembly.instantiate(module, {wasi_snapshot_preview1: wasi, distancia: host});
        exports = instance.exports;
        area = exports.suspension_area();
        areaStart = memory().getUint32(area, true);
        for (;;) {
            try {
                exports._start();
            } catch (error) {
                if (error instanceof Exit) return error.status;
                throw error;
            }
            if (exports.asyncify_get_state() !== ASYNCIFY_UNWINDING) return 0;
            exports.asyncify_stop_unwind();
            // (Ctrl-C may have come before the first wait, while the module
            // was being made ready.)
            if (interrupted() === null) await waiting;
            if (interrupted() !== null) return interrupted();
            exports.asyncify_start_rewind(area);
        }
    }

    again.addEventListener('click', () => { if (typing === null) start(); });
    start();
})();
