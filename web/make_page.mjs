// Makes the one-file page: web/page.html with the terminal's script and CSS
// (@xterm/xterm), the line discipline, the runner and the module (base64)
// put in its places.
//   node make_page.mjs MODULE NODE_MODULES PAGE
import {readFileSync, writeFileSync} from 'node:fs';

const [module, packages, page] = process.argv.slice(2);
const here = new URL('.', import.meta.url);
const read = (path) => readFileSync(path, 'utf8');
// No script may end its element early, and none names a source map, which
// a browser's tools would fetch.
const script = (text) => text.replace(/^\/\/# sourceMappingURL=.*$/m, '').replaceAll('</script', '<\\/script');

const parts = {
    XTERM_CSS: read(`${packages}/@xterm/xterm/css/xterm.css`),
    MODULE: readFileSync(module).toString('base64'),
    XTERM: script(read(`${packages}/@xterm/xterm/lib/xterm.js`)),
    LINE_DISCIPLINE: script(read(new URL('line_discipline.js', here))),
    RUNNER: script(read(new URL('runner.js', here))),
};
const html = read(new URL('page.html', here)).replace(/@@([A-Z_]+)@@/g, (_, name) => parts[name]);
writeFileSync(page, html);
