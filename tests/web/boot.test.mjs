// SPDX-License-Identifier: MIT
// The page boots the free ROM at the machine's own pace, takes keys from
// the keyboard, and shows exactly lurak-run's picture of the same input.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {canvasBitmap, hasLine, launch, openPage, programFolder, removeAll, runPicture, sameBits, servePage, typeKeys, waitForScreen} from './support.mjs';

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

test('boots to READY, PRINT 6*7 typed on the keyboard shows 42, pixel for pixel as lurak-run', async () => {
  const page = await openPage(browser, server.url);
  await waitForScreen(page, (b, rows) => hasLine(rows, 'READY'), 'READY');
  await page.focus('#ekran');
  await typeKeys(page, 'PRINT 6*7\n');
  await waitForScreen(page, (b, rows) => hasLine(rows, '42'), '42');

  // lurak-run types the same line through its typing queue; its picture
  // after that holds the same text with the cursor in one of its two
  // phases, which the page, blinking, shows within a third of a second.
  const native = runPicture(folder, 'PRINT 6*7\n', 6000000);
  const bits = await waitForScreen(page, (b) => sameBits(b, native), 'lurak-run\'s picture', 5000);
  assert.ok(bits.some((v) => v !== 0));
  assert.deepEqual(page.errors, []);
  // The pixels are the canvas's own, 256 x 256 and crisp when scaled.
  const look = await page.evaluate(() => {
    const c = document.getElementById('ekran');
    return {w: c.width, h: c.height, rendering: getComputedStyle(c).imageRendering};
  });
  assert.deepEqual(look, {w: 256, h: 256, rendering: 'pixelated'});
});

test('Stop blanks the screen, Run boots again, Reset starts afresh from the ROM', async () => {
  const page = await openPage(browser, server.url);
  await waitForScreen(page, (b, rows) => hasLine(rows, 'READY'), 'READY');
  await page.focus('#ekran');
  await typeKeys(page, 'PRINT 5\n');
  await waitForScreen(page, (b, rows) => hasLine(rows, '5'), '5');
  await page.click('#zaustavi');
  await waitForScreen(page, (b) => b.every((v) => v === 0), 'a black screen', 3000);
  assert.equal(await page.$eval('#zaustavi', (e) => e.disabled), true);
  await page.click('#pokreni');
  await waitForScreen(page, (b, rows) => hasLine(rows, 'READY') && !hasLine(rows, '5'), 'READY after Run');
  await page.focus('#ekran');
  await typeKeys(page, 'PRINT 7\n');
  await waitForScreen(page, (b, rows) => hasLine(rows, '7'), '7');
  await page.click('#reset');
  await waitForScreen(
      page, (b, rows) => hasLine(rows, 'READY') && !hasLine(rows, '7'), 'a fresh start after Reset', 5000);
  await page.focus('#ekran');
  await typeKeys(page, 'PRINT 8\n');
  await waitForScreen(page, (b, rows) => hasLine(rows, '8'), '8 after Reset');
  assert.deepEqual(page.errors, []);
});
