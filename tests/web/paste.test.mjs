// SPDX-License-Identifier: MIT
// Pasted text goes through the machine's typing queue: a 30-line program
// arrives whole, line for line as lurak-run types it.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {hasLine, launch, openPage, programFolder, removeAll, runPicture, sameBits, servePage, waitForScreen} from './support.mjs';

let server, browser, folder;
before(async () => {
  server = await servePage();
  browser = await launch();
  folder = programFolder();
});
after(async () => {
  await browser?.close();
  await server?.close();
  removeAll(folder);
});

// Lines 10 to 290 add their own number to S (so a lost or garbled line
// changes the sum or stops the run), with shifted characters on the way;
// line 300 prints the sum, 1 + ... + 29 = 435.
function program() {
  const lines = [];
  for (let k = 1; k <= 29; ++k) {
    const extra = k % 3 === 0 ? `:A$="(K=${k})!"` : k % 3 === 1 ? `:B=(${k}*2+1)/2` : '';
    lines.push(`${k * 10} S=S+${k}${extra}`);
  }
  lines.push('300 PRINT "SUM";S');
  return lines.join('\n') + '\nRUN\n';
}

test('a pasted 30-line program is typed completely', async () => {
  const page = await openPage(browser, server.url);
  await page.click('#brzo');
  await waitForScreen(page, (b, rows) => hasLine(rows, 'READY'), 'READY');
  await page.click('#zalijepi');
  await page.$eval('#zalijepi-tekst', (t, text) => {
    t.value = text;
  }, program());
  await page.click('#zalijepi-upisi');
  await waitForScreen(page, (b, rows) => rows.some((r) => /^SUM\s*435$/.test(r.trim())), 'SUM 435', 60000);
  // Nothing is left to type, and nothing was skipped.
  await page.waitForFunction(() => document.getElementById('upisivanje').textContent === '');
  // Typed by lurak-run through the same queue, the machine ends with the
  // same screen.
  await page.click('#brzo');
  const native = runPicture(folder, program(), 60000000);
  await waitForScreen(page, (b) => sameBits(b, native), 'lurak-run\'s picture', 5000);
  assert.equal(await page.$eval('#poruka', (e) => e.hidden), true);
});
