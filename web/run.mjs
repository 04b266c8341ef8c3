// Runs distancia's WebAssembly module under Node's WASI, with the standard
// streams as given: the runner of the module's redirected tests.  Standard
// input must not be a terminal (the page is the module's terminal).
//   node run.mjs distancia.wasm
import {readFileSync} from 'node:fs';
import {isatty} from 'node:tty';
import {WASI} from 'node:wasi';

// process.stdin is not touched: Node would make a pipe non-blocking.
if (isatty(0)) {
    process.stderr.write('run.mjs: standard input is a terminal; open distancia.html instead\n');
    process.exit(2);
}
const unreachable = () => { throw new Error('a key wait at a terminal, which this runner has not'); };
const wasi = new WASI({version: 'preview1', env: process.env, returnOnExit: true});

// A read of a descriptor that another program left non-blocking waits for
// its bytes, as the native program's reads do, rather than pass on EAGAIN,
// which the module would take for the end of input: it tries again every
// few milliseconds, sleeping in between (Atomics.wait, which Node's main
// thread may do).
const EAGAIN = 6;  // WASI's errno
const pause = new Int32Array(new SharedArrayBuffer(4));
const fd_read = (...call) => {
    for (;;) {
        const error = wasi.wasiImport.fd_read(...call);
        if (error !== EAGAIN) return error;
        Atomics.wait(pause, 0, 0, 5);
    }
};
const {instance} = await WebAssembly.instantiate(readFileSync(process.argv[2]), {
    wasi_snapshot_preview1: {...wasi.wasiImport, fd_read},
    distancia: {key_mode: unreachable, key_byte: unreachable, skip_typed_line: unreachable},
});
process.exitCode = wasi.start(instance);
