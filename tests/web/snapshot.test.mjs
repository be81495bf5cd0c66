// SPDX-License-Identifier: MIT
// Snapshots cross between the page and lurak-run both ways and give the
// same picture; a PNG screenshot is the canvas's picture.
import assert from 'node:assert/strict';
import {readdirSync, readFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {bmpBitmap, canvasBitmap, hasLine, launch, lurakRun, nextDownload, openPage, programFolder, removeAll, sameBits, servePage, typeKeys, waitForScreen} from './support.mjs';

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

// Two pictures of one machine a slice apart: the same, or the cursor's
// cell inverted by its blinking in between.
function sameButCursor(a, b) {
  const differ = [];
  for (let i = 0; i < a.length; ++i)
    if (a[i] !== b[i]) differ.push(i);
  if (differ.length === 0) return true;
  if (differ.length !== 8) return false;
  return differ.every((i, k) => (a[i] ^ b[i]) === 0xFF && i === differ[0] + k * 32);
}

test('a snapshot saved in the page loads in lurak-run and gives the same picture', async () => {
  const page = await openPage(browser, server.url);
  await waitForScreen(page, (b, rows) => hasLine(rows, 'READY'), 'READY');
  await page.focus('#ekran');
  await typeKeys(page, '10 PRINT "WEB"\nLIST\n');
  await waitForScreen(page, (b, rows) => rows.filter((r) => r.trim() === '10 PRINT "WEB"').length === 2, 'the listing');
  // The picture the moment the snapshot is taken: both between two slices.
  const before = readdirSync(page.downloads);
  const shown = await page.evaluate(() => {
    document.getElementById('spremi').click();
    return Array.from(document.getElementById('ekran').getContext('2d').getImageData(0, 0, 256, 256).data);
  });
  const bits = new Uint8Array(8192);
  for (let i = 0; i < 65536; ++i)
    if (shown[i * 4] === 255) bits[i >> 3] |= 0x80 >> (i & 7);
  const dmp = await nextDownload(page, before);
  assert.match(dmp, /lurak-\d{4}-\d\d-\d\d-\d{3}\.dmp$/);
  assert.equal(readFileSync(dmp).length, 32800);
  const shot = join(folder, 'from-page.bmp');
  lurakRun(folder, ['--load-snapshot', dmp, '--cycles', '1', '--screenshot', shot]);
  const native = bmpBitmap(shot);
  assert.ok(sameButCursor(bits, native), 'lurak-run shows the page\'s picture');
  assert.ok(bits.some((v) => v !== 0));
});

test('a snapshot saved by lurak-run loads in the page and gives the same picture', async () => {
  const dmp = join(folder, 'native.dmp');
  const shot = join(folder, 'native.bmp');
  lurakRun(folder, [
    '--type', '10 PRINT \\"NATIVE\\"\\nLIST\\n', '--cycles', '8000000', '--save-snapshot', dmp, '--screenshot', shot
  ]);
  const native = bmpBitmap(shot);
  const page = await openPage(browser, server.url);
  await waitForScreen(page, (b, rows) => hasLine(rows, 'READY'), 'READY');
  await (await page.$('#dmp-datoteka')).uploadFile(dmp);
  // The loaded machine goes on where lurak-run left it: its cursor blinks,
  // so the picture is lurak-run's within a third of a second.
  await waitForScreen(page, (b) => sameBits(b, native), 'lurak-run\'s picture', 5000);
  assert.equal(await page.$eval('#poruka', (e) => e.hidden), true);
});

test('the PNG screenshot is the canvas\'s picture, at the picture\'s size', async () => {
  const page = await openPage(browser, server.url);
  await waitForScreen(page, (b, rows) => hasLine(rows, 'READY'), 'READY');
  await page.click('#pauza');
  const bits = await canvasBitmap(page);
  for (const [scale, size] of [['1', 256], ['2', 512]]) {
    await page.select('#velicina', scale);
    const before = readdirSync(page.downloads);
    await page.click('#slika');
    const png = await nextDownload(page, before);
    assert.match(png, /\.png$/);
    const decoded = await page.evaluate(async (b64) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + b64;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const x = c.getContext('2d');
      x.drawImage(img, 0, 0);
      const s = img.width / 256;
      const d = x.getImageData(0, 0, img.width, img.height).data;
      const out = [];
      for (let y = 0; y < 256; ++y)
        for (let k = 0; k < 256; ++k) out.push(d[((y * s) * img.width + k * s) * 4]);
      return {w: img.width, h: img.height, px: out};
    }, readFileSync(png).toString('base64'));
    assert.equal(decoded.w, size);
    assert.equal(decoded.h, size);
    const got = new Uint8Array(8192);
    decoded.px.forEach((v, i) => {
      if (v === 255) got[i >> 3] |= 0x80 >> (i & 7);
    });
    assert.ok(sameBits(got, bits), `the ${size}-pixel PNG shows the canvas`);
  }
});
