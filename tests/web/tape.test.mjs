// SPDX-License-Identifier: MIT
// The demonstration tape through the tape dialog's file input, SKETCH
// chosen from its list, loaded and run; and the same tape named in the
// page's address.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {hasLine, launch, NativeOut, openPage, servePage, setFast, typeKeys, waitForScreen} from './support.mjs';

let server, browser;
before(async () => {
  server = await servePage();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const sketchRuns = (b, rows) =>
    rows.some((r) => r.includes('LURAK BASIC') && !r.includes('1.0')) && rows.some((r) => r.includes('PRESS A KEY'));

test('demo.tap opened in the tape dialog lists its recordings; SKETCH loads and runs', async () => {
  const page = await openPage(browser, server.url);
  await waitForScreen(page, (b, rows) => hasLine(rows, 'READY'), 'READY');
  await page.click('#kazeta');
  const input = await page.$('#kazeta-datoteka');
  await input.uploadFile(join(NativeOut, 'demo.tap'));
  await page.waitForFunction(() => document.getElementById('kazeta-popis').options.length === 2);
  const lines = await page.$$eval('#kazeta-popis option', (os) => os.map((o) => o.textContent));
  assert.match(lines[0], /^DEMO\s+B\s+\d+ blokova$/);
  assert.match(lines[1], /^SKETCH\s+B\s+\d+ blokova$/);
  assert.equal(await page.$eval('#kazeta-ime', (e) => e.textContent), 'demo.tap');
  // U redu puts the tape at the chosen recording: its offset in the tape's
  // directory, as the status strip shows the position.
  const tape = readFileSync(join(NativeOut, 'demo.tap'));
  const offset = (entry) => tape[entry * 18] | tape[entry * 18 + 1] << 8 | tape[entry * 18 + 2] << 16;
  const choose = async (index) => {
    await page.select('#kazeta-popis', await page.$eval('#kazeta-popis', (s, i) => s.options[i].value, index));
    await page.click('#kazeta-ok');
    return page.$eval('#traka', (e) => e.textContent);
  };
  assert.equal(await choose(0), 'Kazeta: ' + offset(0));
  await page.click('#kazeta');
  assert.equal(await choose(1), 'Kazeta: ' + offset(1));
  assert.ok(offset(1) > offset(0));
  await page.focus('#ekran');
  await typeKeys(page, 'LOAD "SKETCH"\n');
  // The tape plays in fast mode; RUN is typed at the machine's pace again.
  await setFast(page, true);
  await waitForScreen(
      page, (b, rows) => rows.filter((r) => r.trim() === 'READY').length >= 2, 'READY after LOAD', 60000);
  await setFast(page, false);
  await page.focus('#ekran');
  await typeKeys(page, 'RUN\n');
  await setFast(page, true);
  await waitForScreen(page, sketchRuns, 'SKETCH running', 60000);
  assert.deepEqual(page.errors, []);
});

test('?tape=demo.tap&entry=SKETCH puts the tape in at SKETCH; &type= types the commands', async () => {
  const page = await openPage(
      browser, server.url + '?tape=demo.tap&entry=SKETCH&type=' + encodeURIComponent('LOAD "SKETCH"\nRUN\n'));
  await page.click('#brzo');
  await waitForScreen(page, sketchRuns, 'SKETCH running', 60000);
  assert.equal(await page.$eval('#poruka', (e) => e.hidden), true);
});

test('?basic=sketch.bas types the program beside the page and runs it', async () => {
  const page = await openPage(browser, server.url + '?basic=sketch.bas');
  await page.click('#brzo');
  await waitForScreen(page, sketchRuns, 'SKETCH running', 60000);
});

test('after a click, the tape\'s sound goes to Web Audio, a slice\'s worth each paced slice', async () => {
  const page =
      await openPage(browser, server.url + '?tape=demo.tap&entry=SKETCH&type=' + encodeURIComponent('LOAD "SKETCH"\n'));
  assert.equal(await page.evaluate(() => window.lurakPage.sound()), null);
  await page.click('#ekran');
  await page.waitForFunction(() => document.getElementById('zvuk-napomena').hidden, {timeout: 5000});
  assert.equal(await page.evaluate(() => window.lurakPage.sound().context.state), 'running');
  assert.equal(await page.evaluate(() => window.lurakPage.sound().context.sampleRate), 22050);
  // While the tape plays (its sound on, as the settings have it), every
  // paced slice of 20,000 cycles carries about 20000 / 45 = 444 samples,
  // handed over once (the tape's tones run long today, 480 to 560 a slice
  // depending on the bits, and short of a slice between its blocks).
  await page.waitForFunction(
      () => /Kazeta: \d+/.test(document.getElementById('traka').textContent) && window.lurakPage.soundSamples() > 0,
      {timeout: 20000});
  const count = () => page.evaluate(() => [window.lurakPage.soundSamples(), window.lurakPage.pacedSlices()]);
  const [s0, n0] = await count();
  await page.waitForFunction((n) => window.lurakPage.pacedSlices() >= n + 100, {timeout: 30000}, n0);
  const [s1, n1] = await count();
  const perSlice = (s1 - s0) / (n1 - n0);
  assert.ok(perSlice > 300 && perSlice < 750, `${perSlice.toFixed(1)} samples a slice`);
});
