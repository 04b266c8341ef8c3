// The web build's page: the time from the page's load to the first prompt on
// screen in headless Chromium, the median of 11 loads from file://, and the
// sizes of the module and of the page.
//   cmake --workflow --preset web
//   DISTANCIA_NODE_MODULES=build-web/web/node_modules node bench/page_load.mjs [build-web]
// A load's time runs from the start of its navigation (performance's time
// origin) to the moment the terminal's rows on screen first hold "Px", as a
// mutation observer set up before the page's own scripts sees them.
import {statSync} from 'node:fs';
import {join, resolve} from 'node:path';
import {pathToFileURL} from 'node:url';

import {launch} from '../tests/web/chromium.mjs';

const build = resolve(process.argv[2] ?? 'build-web');
const page = join(build, 'distancia.html');
const loads = 11;

const browser = await launch();
const times = [];
for (let i = 0; i < loads; ++i) {
    const tab = await browser.newPage();
    await tab.evaluateOnNewDocument(() => {
        new MutationObserver((_, observer) => {
            const rows = document.querySelector('.xterm-rows');
            if (rows === null || !rows.textContent.includes('Px')) return;
            window.firstPrompt = performance.now();
            observer.disconnect();
        }).observe(document, {childList: true, subtree: true, characterData: true});
    });
    await tab.goto(pathToFileURL(page).href);
    await tab.waitForFunction(() => window.firstPrompt !== undefined, {polling: 10});
    times.push(await tab.evaluate(() => window.firstPrompt));
    await tab.close();
}
await browser.close();

times.sort((a, b) => a - b);
const kib = (path) => (statSync(path).size / 1024).toFixed(1);
console.log(`load to first prompt: median ${times[(loads - 1) / 2].toFixed(0)} ms ` +
    `(${times[0].toFixed(0)} to ${times[loads - 1].toFixed(0)} ms, ${loads} loads)`);
console.log(`distancia.wasm: ${statSync(join(build, 'distancia.wasm')).size} bytes (${kib(join(build, 'distancia.wasm'))} KiB)`);
console.log(`distancia.html: ${statSync(page).size} bytes (${kib(page)} KiB)`);
