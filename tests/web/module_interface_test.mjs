// The module's interface with its hosts, as the page and the Node runner
// give it: WASI for the standard streams, isatty, the environment and the
// exit, and nothing more of it; the three imports of its own; asyncify's
// exports and the suspension area for the page's runner.
//   DISTANCIA_MODULE=distancia.wasm node --test module_interface_test.mjs
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {test} from 'node:test';

const module = new WebAssembly.Module(readFileSync(process.env.DISTANCIA_MODULE));
const names = (entries) => entries.map(({module, name, kind}) => `${module ? module + '.' : ''}${name} ${kind}`).sort();

test('imports', () => {
    assert.deepEqual(names(WebAssembly.Module.imports(module)), [
        'distancia.key_byte function',
        'distancia.key_mode function',
        'distancia.skip_typed_line function',
        'wasi_snapshot_preview1.environ_get function',
        'wasi_snapshot_preview1.environ_sizes_get function',
        'wasi_snapshot_preview1.fd_fdstat_get function',
        'wasi_snapshot_preview1.fd_read function',
        'wasi_snapshot_preview1.fd_write function',
        'wasi_snapshot_preview1.proc_exit function',
    ]);
});

test('exports', () => {
    assert.deepEqual(names(WebAssembly.Module.exports(module)), [
        '_start function',
        'asyncify_get_state function',
        'asyncify_start_rewind function',
        'asyncify_start_unwind function',
        'asyncify_stop_rewind function',
        'asyncify_stop_unwind function',
        'memory memory',
        'suspension_area function',
    ]);
});
