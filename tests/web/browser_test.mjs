// The web edition in headless Chromium: a whole keyboard run with a simulation, its files
// against the native build's, a plot's pixels against the program's own picture of it, a print,
// an upload replayed, the files after a reload, Ctrl-C, and the figures of the targets.
// Usage: node browser_test.mjs SITE PLAYWRIGHT_DIR NATIVE_RESULTS_RUN CHROMIUM WORK_DIR
import { createRequire } from 'module';
import { execFileSync } from 'child_process';
import fs from 'fs';
import http from 'http';
import path from 'path';
import zlib from 'zlib';

const [site, playwrightDir, nativeRun, chromiumPath, work] = process.argv.slice(2);
const { chromium } = createRequire(path.join(playwrightDir, 'x.js'))('playwright-core');

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok: ' : 'FAILED: ') + what);
  if (!ok) failures++;
}
function figure(name, value) { console.log('figure: ' + name + ' = ' + value); }

// The native build's files for the same keys.
function nativeFiles(count, perms) {
  const dir = fs.mkdtempSync(path.join(work, 'native-'));
  const t0 = process.hrtime.bigint();
  const timing = fs.openSync(path.join(dir, 'timing.txt'), 'w');
  execFileSync(nativeRun, [dir, String(count), String(perms)], { stdio: ['ignore', 'ignore', timing] });
  fs.closeSync(timing);
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  return { dir, ms, read: (name) => fs.readFileSync(path.join(dir, name)) };
}
function keysOf(count, perms) {
  return JSON.parse(execFileSync(nativeRun, ['--keys', String(count), String(perms)]).toString());
}

// The site, on 127.0.0.1 only.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css' };
const server = http.createServer((req, res) => {
  let name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(site, path.normalize(name));
  if (!file.startsWith(site)) { res.writeHead(403); res.end(); return; }
  fs.readFile(file, (err, data) => {
    if (err) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(data);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = 'http://127.0.0.1:' + server.address().port + '/';

const browser = await chromium.launch({ executablePath: chromiumPath, args: ['--no-sandbox'] });
const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1200, height: 800 } });
const page = await context.newPage();
page.on('pageerror', (e) => { check(false, 'no error in the page: ' + e.message); });

const screen = () => page.textContent('#screen-text');
async function waitText(text, timeout = 30000) {
  try {
    await page.waitForFunction((t) => document.getElementById('screen-text').textContent.includes(t), text, { timeout });
    return true;
  } catch (e) {
    console.log('--- the screen, waiting for ' + JSON.stringify(text) + ':\n' + (await screen()));
    return false;
  }
}
async function type(keys) {
  for (const ch of keys) await page.keyboard.press(ch === '\r' ? 'Enter' : ch === ' ' ? 'Space' : ch);
}
async function typeAt(keys, text) {
  await type(keys);
  check(await waitText(text), JSON.stringify(keys) + ' leads to ' + JSON.stringify(text));
}
async function waitStatus(text, timeout = 30000) {
  try {
    await page.waitForFunction((t) => document.getElementById('status').textContent === t, text, { timeout });
    return true;
  } catch (e) {
    console.log('--- status: ' + (await page.textContent('#status')));
    return false;
  }
}
// Every file the run closed is kept: no save of the folder is still under way.
async function waitSaved() {
  await page.waitForFunction(() => window.tambrixFigures.syncs > 0);
  await page.waitForTimeout(300);
}
async function download(name) {
  const link = page.locator('#files a[download="' + name + '"]');
  if ((await link.count()) !== 1) return null;
  const [dl] = await Promise.all([page.waitForEvent('download'), link.click()]);
  return fs.readFileSync(await dl.path());
}
async function fileNames() {
  return page.$$eval('#files a[download]', (links) => links.map((a) => a.textContent));
}

// A run of COUNT values and PERMS permutations, by the keys the native run was given; at the
// prompts the screen says what the program says. The no-pause stretch's time is measured from
// its last key to the permutation after it.
async function keyboardRun(count, perms) {
  const keys = keysOf(count, perms);
  const [opening, ...rest] = keys.before;
  check(opening === 'gk\r\r ', 'the run opens with G, K, the two names and a key');
  await typeAt('g', 'Will Data be Input via K = Keyboard');
  await typeAt('k\r\r', 'Press Q to QUIT now...Other Key to Continue...');
  await type(' ');
  const values = rest.slice(0, count);
  const t0 = Date.now();
  for (const v of values) await type(v);
  if (count < 500) {
    await typeAt(rest[count], 'Sample Size = ' + count);
  } else {
    check(await waitText('Sample Size = ' + count), 'a full series ends the entry: Sample Size = ' + count);
  }
  figure('typing ' + count + ' values (s)', ((Date.now() - t0) / 1000).toFixed(1));
  const seedAnswers = rest[rest.length - 2].slice(2), nopause = rest[rest.length - 1];
  await typeAt(rest[rest.length - 2].slice(0, 2), 'Do you wish to view a Lack-of-Fit vs. Weight Plot ? [Y|n] :');
  await typeAt(seedAnswers.slice(0, 3), 'Input Simulation Start-up Seed ( 0 means use your Clock ):');
  await typeAt(seedAnswers.slice(3, 5), 'View Revised Lack-of-Fit vs. Weight Plot ? [Y|n] :');
  await typeAt(seedAnswers.slice(5), 'Enter Number of No-Pause Iterations (0 to 500) [100] :');
  await typeAt(nopause.slice(0, -1), 'Show all Graphics Screens ? (Yes=1;No=0) [1] :');
  // Timed in the page: from the key that starts the stretch to the screen that ends it.
  const until = 'Random Data Permutation Number = ' + perms + '...';
  await page.evaluate((text) => {
    const t = window.tambrixTiming = { start: null, end: null };
    document.addEventListener('keydown', () => { if (t.start === null) t.start = performance.now(); }, { capture: true, once: true });
    const target = document.getElementById('screen-text');
    new MutationObserver((_, observer) => {
      if (t.end === null && target.textContent.includes(text)) { t.end = performance.now(); observer.disconnect(); }
    }).observe(target, { childList: true, characterData: true, subtree: true });
  }, until);
  await type(nopause.slice(-1));
  check(await waitText(until, 120000), 'the no-pause permutations run to ' + perms);
  const ms = await page.evaluate(() => window.tambrixTiming.end - window.tambrixTiming.start);
  await typeAt(keys.after[0], 'Stop Simulating Permutations ? [Y|n] :');
  await typeAt(keys.after[1].slice(0, 1), 'Simulation Results...');
  await type(keys.after[1].slice(1, 2));
  check(await page.waitForFunction(() => document.getElementById('screen-text').dataset.mode === 'graphics').then(() => true, () => false),
        'the histogram is a graphics screen');
  await type(keys.after[1].slice(2));
  check(await waitStatus('exit code 0'), 'the run ends with "exit code 0"');
  check(await page.isVisible('#run-again'), 'a finished run offers "Run again"');
  await waitSaved();
  return ms;
}

try {
  // Opening: the first screen, the sizes of what is loaded.
  await page.goto(url);
  check(await waitText('Press the   G   or   R   key now -->', 10000), 'the opening screen asks for G or R');
  figure('page load to opening screen (ms)', (await page.evaluate(() => window.tambrixFigures.openingMs)).toFixed(0));
  const gz = ['tambrix.js', 'tambrix.wasm'].reduce((n, f) => n + zlib.gzipSync(fs.readFileSync(path.join(site, f)), { level: 9 }).length, 0);
  figure('tambrix.js + tambrix.wasm gzipped (KiB)', (gz / 1024).toFixed(1));
  const lines = (await screen()).split('\n');
  check(lines.length === 26 && lines.slice(0, 25).every((l) => [...l].length === 80), 'the screen text is 25 lines of 80');
  check(await page.getAttribute('#screen-text', 'aria-live') === 'polite' && await page.getAttribute('#screen-text', 'data-mode') === 'text',
        'the screen text is polite and in text mode');
  const css = await page.$eval('#screen', (c) => [c.width, c.height, c.getBoundingClientRect().width, c.getBoundingClientRect().height]);
  check(css[0] === 720 && css[1] === 540 && Math.abs(css[2] / css[3] - 4 / 3) < 0.01, 'the text screen is drawn at 4:3, 720 x 540: ' + css.join(' x '));

  // A whole keyboard run: its history and results are the native build's, byte for byte.
  const echoesBefore = (await page.evaluate(() => window.tambrixFigures.echoMs.length));
  await keyboardRun(20, 12);
  const native = nativeFiles(20, 12);
  for (const name of ['tambrix.hst', 'tambrix.sav']) {
    const got = await download(name);
    check(got !== null && Buffer.compare(got, native.read(name)) === 0, name + ' downloads as the native build wrote it');
  }
  for (const [name, what] of [['echoMs', 'key to its echo drawn'], ['echoFrameMs', 'key to the frame showing its echo']]) {
    const all = await page.evaluate((n) => window.tambrixFigures[n], name);
    const sorted = all.slice(echoesBefore).sort((a, b) => a - b);
    figure(what + ', median / 95th / max of ' + sorted.length + ' (ms)', [0.5, 0.95, 1].map((q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))].toFixed(1)).join(' / '));
  }

  // A reload keeps the folder; an upload with a long name gets a DOS name.
  await page.reload();
  check(await waitText('Press the   G   or   R   key now -->'), 'after a reload the program starts again');
  const kept = await fileNames();
  check(kept.includes('tambrix.hst') && kept.includes('tambrix.sav'), 'the files survive a reload: ' + kept.join(', '));
  const keptSav = await download('tambrix.sav');
  check(keptSav !== null && Buffer.compare(keptSav, native.read('tambrix.sav')) === 0, 'tambrix.sav is whole after the reload');
  await page.setInputFiles('#upload', { name: 'class results.sav', mimeType: 'application/octet-stream', buffer: native.read('tambrix.sav') });
  await page.waitForFunction(() => [...document.querySelectorAll('#files a')].some((a) => a.textContent === 'classr~1.sav'), null, { timeout: 5000 })
    .catch(async () => console.log('--- files: ' + (await fileNames()).join(', ') + '; notice: ' + (await page.textContent('#notice'))));
  check((await page.textContent('#notice')).includes('classr~1.sav'), 'the upload of a long name says its DOS name: ' + (await page.textContent('#notice')));
  await page.focus('#screen');

  // The upload replayed: its data plot's pixels are the program's own picture of it (O), the
  // histogram is printed (E).
  await type('r');
  check(await waitText('║classr~1 ║'), 'the replay lists the uploaded file first');
  await typeAt('\r', 'The TAMBRIX Save file is to be: classr~1');
  await typeAt(' ', 'Press any key to view the Original Data and EWMA...');
  await type(' ');
  check(await waitText('Data and Fitted Exponentailly-Weighted-Moving-Average...'), 'the replay shows the data plot');
  check(await page.getAttribute('#screen-text', 'data-mode') === 'graphics', 'the screen text says graphics');
  await page.waitForTimeout(200);
  const shown = await page.$eval('#screen', (c) => {
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height);
    return { w: c.width, h: c.height, px: Array.from(d.data) };
  });
  check(shown.w === 640 && shown.h === 480, 'the graphics screen is drawn 640 x 480 in a view of that size: ' + shown.w + ' x ' + shown.h);
  await type('o');  // a picture of the screen, which ends the plot's pause
  await typeAt('', 'Press any key to view the Simulated EWMA Weights Histogram');
  await type(' ');
  check(await waitText('Permutation Distribution of EWMA Short-Term-Memory-Weights...'), 'the replay shows the histogram');
  await type('e');  // an Epson print of it
  check(await waitStatus('exit code 0'), 'the replay ends with "exit code 0"');
  await waitSaved();
  const names = await fileNames();
  check(names.includes('tambrix-screen-001.png') && names.includes('tambrix-print-001.prn'),
        'the picture and the print are files of the folder: ' + names.join(', '));
  // The picture, decoded by the browser, against the canvas as it was.
  const same = await page.evaluate(async (before) => {
    const link = [...document.querySelectorAll('#files a')].find((a) => a.textContent === 'tambrix-screen-001.png');
    const bitmap = await createImageBitmap(await (await fetch(link.href)).blob());
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = c.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const d = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let differ = 0;
    for (let i = 0; i < d.length; i += 4) {
      if (d[i] !== before[i] || d[i + 1] !== before[i + 1] || d[i + 2] !== before[i + 2]) differ++;
    }
    return { w: bitmap.width, h: bitmap.height, differ, colours: new Set(Array.from({ length: d.length / 4 }, (_, i) => d[4 * i] << 16 | d[4 * i + 1] << 8 | d[4 * i + 2])).size };
  }, shown.px);
  check(same.w === 640 && same.h === 480 && same.differ === 0 && same.colours > 2,
        'the canvas shows the plot pixel for pixel as the program\'s picture has it (' + same.differ + ' differ, ' + same.colours + ' colours)');
  const print = await download('tambrix-print-001.prn');
  check(print !== null && print.length > 1000 && print[0] === 0x1b, 'the print downloads as printer bytes (' + (print ? print.length : 0) + ' bytes, ESC first)');
  check((await page.textContent('#log')).includes('tambrix-print-001.prn'), 'the run\'s closing list names the print');

  // Ctrl-C asks whether to quit; Esc ends the run with its exit code.
  await page.click('#run-again');
  check(await waitText('Press the   G   or   R   key now -->'), 'Run again starts the program afresh');
  await page.focus('#screen');
  await page.keyboard.press('Control+c');
  check(await waitText('ESC = Quit; Other Key = Continue...', 10000), 'Ctrl-C reaches the program: its prompt');
  await page.keyboard.press('Escape');
  check(await waitStatus('exit code 1', 10000), 'Esc at that prompt ends the run: exit code 1');

  // A long stretch without pausing, every plot shown: the page keeps painting, and Esc reaches
  // the program and brings back pause mode before the stretch is over.
  await page.click('#run-again');
  check(await waitText('Press the   G   or   R   key now -->'), 'Run again for a run with plots');
  await page.focus('#screen');
  const twenty = keysOf(20, 12).before;
  await type(twenty[0]);
  for (const v of twenty.slice(1, 21)) await type(v);
  await typeAt(twenty[21] + ' \rnn\r7\rnn', 'Enter Number of No-Pause Iterations (0 to 500) [100] :');
  await typeAt('100\r', 'Show all Graphics Screens ? (Yes=1;No=0) [1] :');
  await type('1');
  check(await page.waitForFunction(() => document.getElementById('screen-text').dataset.mode === 'graphics').then(() => true, () => false),
        'the stretch shows its plots');
  // The browser's frames in 1.5 s: at 60 a second, 90 if the page never waits for the program.
  const turns = await page.evaluate(() => new Promise((resolve) => {
    let n = 0;
    const end = performance.now() + 1500;
    const tick = () => { n++; if (performance.now() < end) requestAnimationFrame(tick); else resolve(n); };
    requestAnimationFrame(tick);
  }));
  const drawn = await page.evaluate(() => window.tambrixFigures.frames);
  check(turns >= 45, 'the page paints during the stretch (' + turns + ' of its frames in 1.5 s, ' + drawn + ' drawn by the program so far)');
  await page.keyboard.press('Escape');
  check(await waitText('View Revised Lack-of-Fit vs. Weight Plot ? [Y|n] :', 20000), 'Esc brings back pause mode');
  const reached = Number(/Random Data Permutation Number = (\d+)\.\.\./.exec(await screen())?.[1]);
  check(reached > 2 && reached < 101, 'Esc ended the stretch at permutation ' + reached + ', before its end (101)');
  await typeAt('nn0\r', 'Stop Simulating Permutations ? [Y|n] :');
  await typeAt('\r', 'Simulation Results...');
  await type(' ');
  await page.waitForFunction(() => document.getElementById('screen-text').dataset.mode === 'graphics');
  await type('\r');
  check(await waitStatus('exit code 0'), 'the run with plots ends with "exit code 0"');
  await waitSaved();

  // 500 permutations of 500 values without pausing, against the native build's time; the
  // results are the native build's.
  await page.click('#run-again');
  check(await waitText('Press the   G   or   R   key now -->'), 'Run again once more');
  await page.focus('#screen');
  const webMs = await keyboardRun(500, 500);
  // The native time is the best of five: the machine may be busy with other work.
  let big = null, nativeMs = Infinity;
  for (let i = 0; i < 5; i++) {
    big = nativeFiles(500, 500);
    nativeMs = Math.min(nativeMs, Number(/no-pause permutations: ([0-9.]+) ms/.exec(fs.readFileSync(path.join(big.dir, 'timing.txt'), 'utf8'))[1]));
  }
  figure('500 x 500 without pausing, browser (ms)', webMs.toFixed(0));
  figure('500 x 500 without pausing, native (ms)', nativeMs.toFixed(1));
  figure('browser / native', (webMs / nativeMs).toFixed(2));
  const sav = await download('tambrix.sav');
  check(sav !== null && Buffer.compare(sav, big.read('tambrix.sav')) === 0, 'the 500 x 500 results file is the native build\'s, byte for byte');
  const kept2 = await fileNames();
  check(kept2.includes('tambrix.sav~'), 'the results file the run replaced is kept as tambrix.sav~');

  // An upload over a file of the folder keeps that file, as the program does.
  await page.setInputFiles('#upload', { name: 'tambrix.hst', mimeType: 'text/plain', buffer: Buffer.from('1\n2\n3\n') });
  await page.waitForFunction(() => document.getElementById('notice').textContent.includes('tambrix.hst~'));
  const replaced = await download('tambrix.hst~');
  check(replaced !== null && Buffer.compare(replaced, big.read('tambrix.hst')) === 0, 'an upload of tambrix.hst keeps the one there as tambrix.hst~');
} finally {
  if (failures === 0) console.log('browser test: all checks passed');
  await browser.close();
  server.close();
}
process.exit(failures === 0 ? 0 : 1);
