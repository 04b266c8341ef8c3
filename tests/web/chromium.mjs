// Debian's Chromium, headless, driven by puppeteer-core (which downloads no
// browser): what the page's tests and its benchmark share.
//   DISTANCIA_NODE_MODULES   the web build's node_modules (puppeteer-core)
//   CHROMIUM                 the browser, if not `chromium` on PATH
import {execFileSync} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';

const require = createRequire(join(resolve(process.env.DISTANCIA_NODE_MODULES), '..', 'package.json'));
const puppeteer = require('puppeteer-core');

const chromium = process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();

// Starts the browser with a profile of its own, which closing it removes,
// asking pages for `language` (navigator.language and navigator.languages:
// headless, Chromium takes them from --accept-lang, not from --lang alone),
// English unless told, whatever the machine's locale.
// Nothing of this closed network is asked for (no updates, no sync), and the
// sandbox, which refuses root, is off only for root.
export async function launch(language = 'en') {
    const profile = mkdtempSync(join(tmpdir(), 'distancia-chromium-'));
    const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
        `--lang=${language}`, `--accept-lang=${language}`];
    if (process.getuid() === 0) args.push('--no-sandbox');
    const browser = await puppeteer.launch({executablePath: chromium, headless: false, args, pipe: true});
    const close = browser.close.bind(browser);
    browser.close = async () => {
        await close();
        rmSync(profile, {recursive: true, force: true});
    };
    return browser;
}
