// SPDX-License-Identifier: MIT
// What the browser tests share: the page served from its build folder on
// 127.0.0.1, a headless Chromium driven through puppeteer-core, the screen
// read off the canvas (as text, through the free ROM's font, and as the
// machine's bitmap), and runs of lurak-run in a private program folder to
// compare with.
import {spawnSync} from 'node:child_process';
import {copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {delimiter, extname, join, resolve} from 'node:path';
import puppeteer from 'puppeteer-core';

export const PageDir = process.env.LURAK_PAGE_DIR;
export const NativeOut = process.env.LURAK_OUT;            // lurak-run, the free ROM, demo.tap
export const SettingsSource = process.env.LURAK_SETTINGS;  // rom/LurakEmulator.ini
if (!PageDir || !NativeOut || !SettingsSource)
  throw new Error(
      'LURAK_PAGE_DIR, LURAK_OUT and LURAK_SETTINGS must name the page, the program folder and the settings');

export function scratch(prefix = 'lurak-web-') {
  return mkdtempSync(join(tmpdir(), prefix));
}

// --- The page on loopback ----------------------------------------------------

const Types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.bas': 'text/plain; charset=utf-8',
  '.tap': 'application/octet-stream',
};

export async function servePage(dir = PageDir) {
  const root = resolve(dir);
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = resolve(root, '.' + (path === '/' ? '/index.html' : path));
    if (!file.startsWith(root + '/') || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(
        200, {'Content-Type': Types[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store'});
    res.end(readFileSync(file));
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return {url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((ok) => server.close(ok))};
}

// --- The browser ----------------------------------------------------------------

// Chromium from the PATH (or LURAK_CHROMIUM). Its background services are
// kept off the network; the sandbox is given up only as root, where
// Chromium does not start with it.
export function chromiumPath() {
  if (process.env.LURAK_CHROMIUM) return process.env.LURAK_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = join(dir, name);
      if (existsSync(p)) return p;
    }
  }
  throw new Error('chromium not found on PATH (scripts/setup.sh web installs it)');
}

export async function launch() {
  const args = [
    '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: chromiumPath(), headless: true, args});
}

// A page of the served site, its errors collected, and its downloads going
// into a folder of the test's own.
export async function openPage(browser, url) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  page.downloads = scratch('lurak-downloads-');
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: page.downloads});
  await page.goto(url);
  await page.waitForFunction(() => window.lurakPage && window.lurakPage.ready, {timeout: 20000});
  return page;
}

// The next file to appear in the page's download folder, complete.
export async function nextDownload(page, before, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const done = readdirSync(page.downloads).filter((f) => !before.includes(f) && !f.endsWith('.crdownload'));
    if (done.length > 0) return join(page.downloads, done[0]);
    if (Date.now() > end) throw new Error('no download came');
    await sleep(50);
  }
}

export const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// --- The screen ---------------------------------------------------------------

// The canvas as the machine's bitmap: 256 rows of 32 bytes, the most
// significant bit leftmost, 1 for a white pixel. Throws on a pixel that is
// neither black nor white (a blurred or scaled picture).
export async function canvasBitmap(page) {
  const px = await page.evaluate(() => {
    const c = document.getElementById('ekran');
    return Array.from(c.getContext('2d').getImageData(0, 0, 256, 256).data);
  });
  const bits = new Uint8Array(8192);
  for (let i = 0; i < 256 * 256; ++i) {
    const [r, g, b] = px.slice(i * 4, i * 4 + 3);
    const white = r === 255 && g === 255 && b === 255;
    if (!white && !(r === 0 && g === 0 && b === 0)) throw new Error(`pixel ${i} is ${r},${g},${b}`);
    if (white) bits[i >> 3] |= 0x80 >> (i & 7);
  }
  return bits;
}

// lurak-run's capture (a one-bit BMP, rows bottom up) as the same bitmap.
export function bmpBitmap(path) {
  const bmp = readFileSync(path);
  if (bmp.length !== 8254) throw new Error(`${path}: not a capture (${bmp.length} bytes)`);
  const bits = new Uint8Array(8192);
  for (let row = 0; row < 256; ++row) bits.set(bmp.subarray(62 + (255 - row) * 32, 62 + (256 - row) * 32), row * 32);
  return bits;
}

// The ROM's font as screen memory holds it, with bit 0 leftmost.
const Font = (() => {
  const crt = readFileSync(join(NativeOut, 'lurak-crt.rom'));
  return crt.subarray(0x100, 0x100 + 96 * 8);
})();
const Reversed = Uint8Array.from({length: 256}, (_, b) => {
  let r = 0;
  for (let i = 0; i < 8; ++i)
    if (b & (1 << i)) r |= 0x80 >> i;
  return r;
});

// The 32 text rows of a bitmap, read cell by cell against the ROM's font
// (the cursor's inverted cell reads as its character); '#' for a cell that
// is no character.
export function screenText(bits) {
  const rows = [];
  for (let row = 0; row < 32; ++row) {
    let text = '';
    for (let col = 0; col < 32; ++col) {
      let found = '#';
      for (let ch = 0; ch < 96 && found === '#'; ++ch) {
        let plain = true, inverted = true;
        for (let line = 0; line < 8; ++line) {
          const s = Reversed[bits[row * 256 + line * 32 + col]];
          const g = Font[ch * 8 + line];
          plain = plain && s === g;
          inverted = inverted && s === (~g & 0xFF);
        }
        if (plain || inverted) found = String.fromCharCode(0x20 + ch);
      }
      text += found;
    }
    rows.push(text.replace(/ +$/, ''));
  }
  return rows;
}

export async function pageText(page) {
  return screenText(await canvasBitmap(page));
}

// Polls the canvas until test(bitmap, rows) holds; returns the bitmap.
export async function waitForScreen(page, test, what, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  let rows = [];
  for (;;) {
    const bits = await canvasBitmap(page);
    rows = screenText(bits);
    if (test(bits, rows)) return bits;
    if (Date.now() > end) throw new Error(`the screen never showed ${what}:\n${rows.join('\n')}`);
    await sleep(50);
  }
}

export const sameBits = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
export const hasLine = (rows, text) => rows.some((r) => r.trim() === text);

// --- Typing like a user ---------------------------------------------------------

// The keys of a US keyboard for a character: its code and whether Shift is
// held with it.
const Shifted = {
  '!': 'Digit1',
  '"': 'Quote',
  '$': 'Digit4',
  '(': 'Digit9',
  ')': 'Digit0',
  '*': 'Digit8',
  '+': 'Equal',
  ':': 'Semicolon',
  '<': 'Comma',
  '>': 'Period',
  '?': 'Slash'
};
const Plain = {
  ' ': 'Space',
  ',': 'Comma',
  '.': 'Period',
  '-': 'Minus',
  '=': 'Equal',
  ';': 'Semicolon',
  '/': 'Slash',
  '\'': 'Quote',
  '\n': 'Enter'
};
function keyOf(c) {
  if (/[a-z]/.test(c)) return {code: 'Key' + c.toUpperCase(), shift: false};
  if (/[A-Z]/.test(c)) return {code: 'Key' + c, shift: true};
  if (/[0-9]/.test(c)) return {code: 'Digit' + c, shift: false};
  if (c in Plain) return {code: Plain[c], shift: false};
  if (c in Shifted) return {code: Shifted[c], shift: true};
  throw new Error(`no key types ${JSON.stringify(c)}`);
}

// Fast mode on or off, by its toolbar button. Keys are typed at the
// machine's own pace: held for a typist's 30 ms in fast mode, a key would
// repeat for seconds of machine time.
export async function setFast(page, on) {
  if ((await page.$eval('#brzo', (b) => b.getAttribute('aria-pressed'))) !== String(on)) await page.click('#brzo');
}

// Presses the keys of text one by one, with Shift where a US keyboard needs
// it, at a typist's pace.
export async function typeKeys(page, text) {
  for (const c of text) {
    const k = keyOf(c);
    if (k.shift) await page.keyboard.down('ShiftLeft');
    await page.keyboard.down(k.code);
    await sleep(30);
    await page.keyboard.up(k.code);
    if (k.shift) await page.keyboard.up('ShiftLeft');
    await sleep(60);
  }
}

// --- lurak-run ----------------------------------------------------------------

// A private program folder: the free ROM, the demonstration tape and a new
// settings file for the free ROM, as the build writes it.
export function programFolder() {
  const dir = scratch('lurak-run-');
  for (const f of ['lurak-bas.rom', 'lurak-crt.rom', 'demo.tap']) copyFileSync(join(NativeOut, f), join(dir, f));
  const lines = readFileSync(SettingsSource, 'utf8').split('\n').filter((l) => l !== '');
  writeFileSync(join(dir, 'LurakEmulator.ini'), lines.map((l) => l + '\r\n').join(''));
  return dir;
}

export function lurakRun(dir, args) {
  const r = spawnSync(join(NativeOut, 'lurak-run'), ['--dir', dir, ...args], {encoding: 'utf8'});
  if (r.status !== 0) throw new Error(`lurak-run ${args.join(' ')}: status ${r.status}\n${r.stderr}`);
  return r.stdout;
}

// lurak-run's picture after typing text (through the typing queue) from the
// first slice on, at the first slice end after cycles.
export function runPicture(dir, text, cycles) {
  const shot = join(dir, `shot-${cycles}.bmp`);
  lurakRun(
      dir,
      ['--type', text.replace(/\\/g, '\\\\').replace(/\n/g, '\\n'), '--cycles', String(cycles), '--screenshot', shot]);
  return bmpBitmap(shot);
}

export function removeAll(...dirs) {
  for (const d of dirs) rmSync(d, {recursive: true, force: true});
}
