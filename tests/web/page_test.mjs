// The page as a person uses it, in Debian's Chromium (headless): opened from
// file://, typed into with the browser's own key events, read from the
// terminal's buffer (its scrollback included) and from the status line.
//   DISTANCIA_PAGE=build-web/distancia.html DISTANCIA_NODE_MODULES=build-web/web/node_modules \
//     node --test tests/web/page_test.mjs
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {after, before, test} from 'node:test';
import {pathToFileURL} from 'node:url';

import {launch} from './chromium.mjs';

const pageUrl = pathToFileURL(process.env.DISTANCIA_PAGE).href;
// A wait that fails: far longer than any step takes, short enough that a
// broken page fails soon; and the most that one test may take.
const timeout = 10000;
const limit = {timeout: 120000};

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// The page opened (from `url`) and the program waiting for Px; every
// request it makes is logged, and every violation of its policy (what the
// policy refused never reaches the request log) from the document's start,
// in window.violations.
async function open(url = pageUrl) {
    const page = await browser.newPage();
    const requests = [];
    page.on('request', (request) => requests.push(request.url()));
    await page.evaluateOnNewDocument(() => {
        window.violations = [];
        document.addEventListener('securitypolicyviolation',
            (event) => window.violations.push(`${event.effectiveDirective} ${event.blockedURI}`));
    });
    await page.goto(url);
    await shows(page, 'Px   ');
    return {page, requests};
}

// Presses keys: a name of puppeteer's (Enter, Backspace, ArrowUp, F5, Clear,
// ...), with modifiers before it (Control+, Shift+, Alt+), or else text typed
// key by key; or pastes {paste: text}, which the terminal takes at once.
async function press(page, ...keys) {
    for (const key of keys) {
        if (key.paste !== undefined) {
            await paste(page, key.paste);
            continue;
        }
        const [, modifiers, name] = /^((?:(?:Control|Shift|Alt)\+)*)(.*)$/.exec(key);
        if (modifiers) {
            const held = modifiers.split('+').slice(0, -1);
            for (const modifier of held) await page.keyboard.down(modifier);
            await page.keyboard.press(name);
            for (const modifier of held.reverse()) await page.keyboard.up(modifier);
        } else if (/^([A-Z][a-z]+|F\d+|Arrow[A-Z][a-z]+)$/.test(key)) {
            await page.keyboard.press(key);
        } else {
            await page.keyboard.type(key);
        }
    }
}

// Pastes text as the browser does when a person pastes: a paste event on
// the terminal's text area, which has the focus.
async function paste(page, text) {
    await page.evaluate((text) => {
        const data = new DataTransfer();
        data.setData('text/plain', text);
        document.activeElement.dispatchEvent(
            new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
    }, text);
}

// Waits until the page has done all that the keys so far made it do: the
// program has run to its next wait (in promise jobs, which all run before a
// timer's task) and the terminal has written it all.
function settled(page) {
    return page.evaluate(() => new Promise((resolve) => setTimeout(() => terminal.write('', resolve), 0)));
}

// The terminal's rows, from the first of the scrollback, without the blank
// rows after the last written, each without its trailing blanks (written or
// never touched, they look the same); and the cursor as [column, row]
// counted the same way.
function screen(page) {
    return page.evaluate(() => {
        const buffer = terminal.buffer.active;
        const rows = [];
        for (let i = 0; i < buffer.length; ++i) rows.push(buffer.getLine(i).translateToString(true).trimEnd());
        while (rows.length > 0 && rows.at(-1) === '') rows.pop();
        return {rows, cursor: [buffer.cursorX, buffer.baseY + buffer.cursorY]};
    });
}

// Waits until the terminal holds `text`.
async function shows(page, text) {
    await page.waitForFunction((text) => {
        const buffer = terminal.buffer.active;
        let all = '';
        for (let i = 0; i < buffer.length; ++i) all += buffer.getLine(i).translateToString(true) + '\n';
        return all.includes(text);
    }, {timeout, polling: 10}, text);
}

// The status line once the program has ended.
async function outcome(page) {
    await page.waitForFunction(() => document.getElementById('outcome').textContent !== '', {timeout, polling: 10});
    return page.$eval('#outcome', (element) => element.textContent);
}
const status = (page) => page.$eval('#outcome', (element) => element.textContent);

// Rows as screen() gives them.
const shown = (rows) => rows.map((row) => row.trimEnd());

const heading = ['.DISTANCIA ENTRE DOS PUNTOS.', '', 'Ingrese las coordenadaS del punto p:'];
const result = (distance) => `La distancia entre los dos puntos es:   ${distance}`;
// The screen when each answer was typed on a line of its own.
const oneAnswerALine = (px, py, qx, qy, distance) => [...heading, `Px   ${px}`, `Py   ${py}`, '', '',
    'Ingrese las coordenadaS del punto q:', `Qx   ${qx}`, `Qy   ${qy}`, '', '', result(distance)];
const eachOnALine = (...answers) => answers.flatMap((answer) => [answer, 'Enter']);

test('the screen after 1 2 4 6 answered one per line', limit, async () => {
    const {page} = await open();
    // Keys reach the terminal while it has the focus, which a click gives it.
    await page.evaluate(() => document.activeElement.blur());
    await press(page, '9');
    await page.click('#terminal');
    await press(page, ...eachOnALine('1', '2', '4', '6'));
    await shows(page, '5.00');
    const {rows, cursor} = await screen(page);
    assert.deepEqual(rows, oneAnswerALine(1, 2, 4, 6, '5.00'));
    assert.deepEqual(cursor, [44, 12], 'the cursor right after the result');
    assert.deepEqual(await page.evaluate(() => [terminal.cols, terminal.rows]), [80, 25]);
    assert.equal(await status(page), '', 'the program waits for its key');
    await page.close();
});

test('typed answers, as a terminal\'s line input takes them', limit, async (t) => {
    const long = '1 2 4 6 ' + 'x'.repeat(592);
    const rowsOf = (text) => text.match(/.{1,80}/g);
    const cases = [
        ['Backspace erases the last character', ['7', 'Backspace', ...eachOnALine('1', '2', '4', '6')],
            oneAnswerALine(1, 2, 4, 6, '5.00')],
        ['Backspace erases across the rows of a long answer',
            ['9'.repeat(90), ...Array(90).fill('Backspace'), ...eachOnALine('1', '2', '4', '6')],
            oneAnswerALine(1, 2, 4, 6, '5.00')],
        ['a control character shows as ^X, and Backspace erases both columns',
            ['Control+A', 'Backspace', ...eachOnALine('1', '2', '4', '6')], oneAnswerALine(1, 2, 4, 6, '5.00')],
        ['a control character is echoed as ^X', ['Control+A', 'Enter'],
            [...heading, 'Px   ^A', 'Py   ', '', 'Ingrese las coordenadaS del punto q:', 'Qx   Qy   ', '',
                result('0.00')]],
        ['a tab is erased as the columns it took', ['Tab', 'Backspace', ...eachOnALine('1', '2', '4', '6')],
            oneAnswerALine(1, 2, 4, 6, '5.00')],
        ['Ctrl-U erases the line', ['55', 'Control+U', ...eachOnALine('1', '2', '4', '6')],
            oneAnswerALine(1, 2, 4, 6, '5.00')],
        ['Backspace on an empty answer erases nothing of the prompt',
            ['7', 'Backspace', 'Backspace', ...eachOnALine('1', '2', '4', '6')], oneAnswerALine(1, 2, 4, 6, '5.00')],
        ['Ctrl-U on an empty answer erases nothing of the prompt',
            ['7', 'Control+U', 'Control+U', ...eachOnALine('1', '2', '4', '6')], oneAnswerALine(1, 2, 4, 6, '5.00')],
        ['Ctrl-S and Ctrl-Q do not enter the line',
            ['1', 'Control+S', '2', 'Control+Q', 'Control+Q', 'Enter', ...eachOnALine('0', '0', '0')],
            oneAnswerALine(12, 0, 0, 0, '12.00')],
        ['Ctrl-Z does nothing', ['Control+Z', ...eachOnALine('1', '2', '4', '6')], oneAnswerALine(1, 2, 4, 6, '5.00')],
        ['four answers on one line', ['1 2 4 6', 'Enter'],
            [...heading, 'Px   1 2 4 6', 'Py   ', '', 'Ingrese las coordenadaS del punto q:', 'Qx   Qy   ', '',
                result('5.00')]],
        ['a bad token: the remaining prompts, and 0.00 for the coordinates not read', eachOnALine('1', 'abc'),
            [...heading, 'Px   1', 'Py   abc', '', '', 'Ingrese las coordenadaS del punto q:', 'Qx   Qy   ', '',
                result('1.00')]],
        ['Ctrl-D at an empty line ends the input', ['1', 'Enter', 'Control+D'],
            [...heading, 'Px   1', 'Py   ', '', 'Ingrese las coordenadaS del punto q:', 'Qx   Qy   ', '',
                result('1.00')]],
        ['Ctrl-D after text delivers it without a line end: the number goes on',
            ['1', 'Control+D', ...eachOnALine('2', '0', '0', '0')], oneAnswerALine(12, 0, 0, 0, '12.00')],
        ['text after the last number is not the key', ['1 2 4 6 z', 'Enter'],
            [...heading, 'Px   1 2 4 6 z', 'Py   ', '', 'Ingrese las coordenadaS del punto q:', 'Qx   Qy   ', '',
                result('5.00')]],
        ['a 600-character line: its rest is not the key', [long, 'Enter'],
            [...heading, ...rowsOf('Px   ' + long), 'Py   ', '', 'Ingrese las coordenadaS del punto q:',
                'Qx   Qy   ', '', result('5.00')]],
        // A terminal keeps 4095 characters of a line: the rest is echoed,
        // each in the place of the one before it, and Enter in the place of
        // the last.
        ['a line keeps its first 4095 characters, and its end',
            [{paste: '1' + ' '.repeat(4500) + '5 0 0'}, 'Enter', '7 0 0', 'Enter'],
            [...heading, ...rowsOf('Px   1' + ' '.repeat(4500) + '5 0 0'), 'Py   7 0 0', '', '',
                'Ingrese las coordenadaS del punto q:', 'Qx   Qy   ', '', result('7.07')]],
        ['Backspace past the 4095th character drops the one after it too',
            [{paste: '1' + ' '.repeat(4093) + '29'}, 'Backspace', 'Enter', '5 0 0', 'Enter'],
            [...heading, ...rowsOf('Px   1' + ' '.repeat(4093) + '2'), 'Py   5 0 0', '', '',
                'Ingrese las coordenadaS del punto q:', 'Qx   Qy   ', '', result('5.10')]],
    ];
    for (const [name, keys, rows] of cases) {
        await t.test(name, async () => {
            const {page} = await open();
            await press(page, ...keys);
            await shows(page, result(''));
            assert.deepEqual((await screen(page)).rows, shown(rows));
            assert.equal(await status(page), '', 'the program waits for its key');
            await press(page, 'q');
            assert.equal(await outcome(page), 'status 113', 'the key typed at the wait');
            await page.close();
        });
    }
});

test('keys at the wait', limit, async (t) => {
    const cases = [
        ['Enter', 13], ['Escape', 27], ['Backspace', 127], ['Tab', 9], ['ArrowUp', 0], ['F5', 0], ['é', 233],
        ['€', 0], ['Control+C', 3], ['Control+Z', 26], ['a', 97], ['Shift+Tab', 0], ['Control+S', 19],
        ['Control+Q', 17], ['Alt+x', 0],
        // What xterm sends and xterm.js alone does not: keypad 5 without
        // NumLock (ESC [ E), Ctrl-2 (NUL), Ctrl-/ and Ctrl-^.
        ['Clear', 0], ['Control+2', 0], ['Control+/', 31],
        ['Control+Shift+^', 30],  // Shift-6 as the browser names it: ^
        [{paste: 'y'.repeat(200000)}, 121],
    ];
    for (const [key, code] of cases) {
        await t.test(key.paste ? `a paste of ${key.paste.length} characters` : key, async () => {
            const {page} = await open();
            await press(page, '1 2 4 6', 'Enter');
            await shows(page, '5.00');
            await press(page, key);
            assert.equal(await outcome(page), `status ${code}`);
            assert.deepEqual((await screen(page)).rows.at(-1), result('5.00'), 'no echo');
            await page.close();
        });
    }
});

test('typed ahead of the wait: the key is what came first', limit, async (t) => {
    const cases = [
        ['a key pasted with the answers', [{paste: '1 2 4 6\nk'}], 107],
        ['200,000 characters pasted with the answers', [{paste: '1 2 4 6\n' + 'x'.repeat(200000)}], 120],
        // The output held by Ctrl-S is the program's too: it comes to the
        // wait only after Ctrl-Q, so that Ctrl-Q is no key and the answer's
        // line still takes what is typed before it.
        ['Ctrl-Q after the last answer, then a key', ['1 2 4 6', 'Control+S', 'Enter', 'Control+Q', 'x'], 120],
        ['a key typed while the output is held', ['1 2 4 6', 'Control+S', 'Enter', 'z', 'Backspace', 'x',
            'Control+Q'], 120],
    ];
    for (const [name, keys, code] of cases) {
        await t.test(name, async () => {
            const {page} = await open();
            await press(page, ...keys);
            assert.equal(await outcome(page), `status ${code}`);
            await shows(page, result('5.00'));
            await page.close();
        });
    }
});

test('Ctrl-S holds the output and the echo until Ctrl-Q', limit, async () => {
    const {page} = await open();
    await press(page, '1', 'Control+S', '2', 'Enter', 'Control+S', '4');
    await settled(page);
    assert.deepEqual((await screen(page)).rows, [...heading, 'Px   1'], 'nothing more written');
    // What was echoed comes first, then what the program wrote, which
    // waited for the terminal to take it.
    await press(page, 'Control+Q');
    await shows(page, 'Py   ');
    assert.deepEqual(await screen(page), {rows: [...heading, 'Px   12', '4Py'], cursor: [6, 4]});
    await press(page, 'Enter', ...eachOnALine('0', '0'));
    await shows(page, result('12.65'));
    await page.close();
});

test('Ctrl-C or Ctrl-\\ in an answer ends the program, and nothing more is written', limit, async (t) => {
    const cases = [
        ['Control+C', ['1', 'Enter', '2', 'Control+C'], [...heading, 'Px   1', 'Py   2^C'], 130],
        ['Control+\\', ['1', 'Enter', '2', 'Control+\\'], [...heading, 'Px   1', 'Py   2^\\'], 131],
        // The echo held with the line, and the prompt the program waited
        // to write, are never written.
        ['Control+C while the output is held', ['1', 'Control+S', 'Enter', '2', 'Control+C'],
            [...heading, 'Px   1^C'], 130],
    ];
    for (const [name, keys, rows, code] of cases) {
        await t.test(name, async () => {
            const {page} = await open();
            await press(page, ...keys);
            assert.equal(await outcome(page), `status ${code}`);
            assert.deepEqual((await screen(page)).rows, rows);
            await press(page, '4', '6');
            assert.deepEqual((await screen(page)).rows, rows, 'keys after the end reach no program');
            await page.close();
        });
    }
});

test('run again: a fresh run on a cleared screen', limit, async () => {
    const {page} = await open();
    // Empty lines before the answers, so that the first run scrolls rows
    // off the screen, which clearing the screen leaves in the scrollback.
    await press(page, ...Array(30).fill('Enter'), '1 2 4 6', 'Enter', 'x');
    assert.equal(await outcome(page), 'status 120');
    // By the keyboard (the button has the focus), Enter or Space, then by
    // the mouse.
    for (const how of [() => press(page, 'Enter'), () => press(page, ' '), () => page.click('#again')]) {
        await how();
        await shows(page, 'Px   ');
        assert.equal(await status(page), '', 'no status while the program runs');
        assert.deepEqual(await screen(page), {rows: shown([...heading, 'Px   ']), cursor: [5, 3]});
        await press(page, '3 4 0 0', 'Enter');
        await shows(page, '5.00');
        await press(page, 'Enter');
        assert.equal(await outcome(page), 'status 13');
    }
    await page.close();
});

test('nothing is requested from the network', limit, async () => {
    const {page, requests} = await open();
    await press(page, '1 2 4 6', 'Enter', 'Enter');
    assert.equal(await outcome(page), 'status 13');
    assert.deepEqual(await page.evaluate(() => window.violations), [], 'nothing refused by the policy');
    assert.deepEqual(requests, [pageUrl]);
    // The record of refusals sees one.
    await page.evaluate(() => fetch('http://127.0.0.1:9/').catch(() => {}));
    await page.waitForFunction(() => window.violations.length > 0, {timeout, polling: 10});
    assert.deepEqual(await page.evaluate(() => window.violations), ['connect-src http://127.0.0.1:9/']);
    await page.close();
});

test('from a web server as from disk', limit, async () => {
    const html = readFileSync(process.env.DISTANCIA_PAGE);
    const server = createServer((request, response) => {
        response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
        response.end(html);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    try {
        const url = `http://127.0.0.1:${server.address().port}/distancia.html`;
        const {page, requests} = await open(url);
        await press(page, ...eachOnALine('1', '2', '4', '6'), 'a');
        assert.equal(await outcome(page), 'status 97');
        assert.deepEqual((await screen(page)).rows, oneAnswerALine(1, 2, 4, 6, '5.00'));
        assert.deepEqual(requests, [url]);
        await page.close();
    } finally {
        server.close();
    }
});

// The page's own words in the browser's language, English for one it does
// not speak; the dialogue stays the program's.
//   [--lang, <html lang>, the button, the status line after Enter]
const languageCases = [
    ['en', 'en', 'run again', 'status 13'],
    ['es', 'es', 'Volver a ejecutar', 'estado de salida 13'],
    ['es-419', 'es', 'Volver a ejecutar', 'estado de salida 13'],
    ['fr', 'en', 'run again', 'status 13'],
];
for (const [asked, lang, button, line] of languageCases) {
    test(`the page's words with --lang=${asked}`, limit, async () => {
        const speaking = await launch(asked);
        try {
            const page = await speaking.newPage();
            await page.goto(pageUrl);
            await shows(page, 'Px   ');
            await press(page, '1 2 4 6', 'Enter', 'Enter');
            assert.equal(await outcome(page), line);
            assert.equal(await page.$eval('#again', (element) => element.textContent), button);
            assert.equal(await page.$eval('html', (element) => element.lang), lang);
            assert.deepEqual((await screen(page)).rows, [...heading, 'Px   1 2 4 6', 'Py   ', '',
                'Ingrese las coordenadaS del punto q:', 'Qx   Qy   ', '', result('5.00')].map((row) => row.trimEnd()));
        } finally {
            await speaking.close();
        }
    });
}
