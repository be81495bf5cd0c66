// SPDX-License-Identifier: MIT
// A broken tape or snapshot is refused with a clear message that names the
// file; nothing of the machine changes and it keeps running.
import assert from 'node:assert/strict';
import {writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {hasLine, launch, NativeOut, openPage, removeAll, scratch, servePage, typeKeys, waitForScreen} from './support.mjs';

let server, browser, dir;
before(async () => {
  server = await servePage();
  browser = await launch();
  dir = scratch();
});
after(async () => {
  await browser?.close();
  await server?.close();
  removeAll(dir);
});

function file(name, bytes) {
  const p = join(dir, name);
  writeFileSync(p, Buffer.from(bytes));
  return p;
}

async function message(page) {
  await page.waitForFunction(() => !document.getElementById('poruka').hidden, {timeout: 5000});
  const text = await page.$eval('#poruka-tekst', (e) => e.textContent);
  await page.click('#poruka-zatvori');
  return text;
}

// The machine still answers: a line typed now is worked out.
async function stillRunning(page, sum) {
  await page.focus('#ekran');
  await typeKeys(page, `PRINT ${sum}+1\n`);
  await waitForScreen(page, (b, rows) => hasLine(rows, String(sum + 1)), `${sum + 1}`);
}

test('a broken .tap gives a message and changes nothing', async () => {
  const page = await openPage(browser, server.url);
  await waitForScreen(page, (b, rows) => hasLine(rows, 'READY'), 'READY');
  await page.click('#kazeta');
  const input = await page.$('#kazeta-datoteka');
  await input.uploadFile(join(NativeOut, 'demo.tap'));
  await page.waitForFunction(() => document.getElementById('kazeta-popis').options.length === 2);
  const cases = [
    ['empty.tap', [], /empty\.tap: datoteka je kraća od popisa zapisa na kazeti/],
    ['short.tap', new Array(100).fill(0x41), /short\.tap: datoteka je kraća/],
    // A directory whose only entry points past the end of the file.
    [
      'past.tap', (() => {
        const b = new Array(400).fill(0x20);
        b[0] = 0x00;
        b[1] = 0x10;
        b[2] = 0;
        return b;
      })(),
      /past\.tap: na kazeti nema nijednog zapisa/
    ],
  ];
  for (const [name, bytes, want] of cases) {
    await input.uploadFile(file(name, bytes));
    // The message shows over the dialog's page; the dialog keeps demo.tap.
    await page.waitForFunction(() => !document.getElementById('poruka').hidden, {timeout: 5000});
    assert.match(await page.$eval('#poruka-tekst', (e) => e.textContent), want);
    assert.equal(await page.$eval('#kazeta-ime', (e) => e.textContent), 'demo.tap');
    assert.equal(await page.$$eval('#kazeta-popis option', (os) => os.length), 2);
    await page.$eval('#poruka', (e) => {
      e.hidden = true;
    });
  }
  await page.click('#kazeta-odustani');
  await stillRunning(page, 41);
  assert.deepEqual(page.errors, []);
});

test('a broken .dmp gives a message and changes nothing', async () => {
  const page = await openPage(browser, server.url);
  await waitForScreen(page, (b, rows) => hasLine(rows, 'READY'), 'READY');
  await page.focus('#ekran');
  await typeKeys(page, '10 PRINT 3\n');
  for (const [name, size] of [['empty.dmp', 0], ['short.dmp', 32799]]) {
    await (await page.$('#dmp-datoteka')).uploadFile(file(name, new Array(size).fill(0xEA)));
    assert.match(await message(page), new RegExp(`${name.replace('.', '\\.')}: Read beyond end of file`));
  }
  // Dropped on the page, the same.
  await page.evaluate(() => {
    const t = new DataTransfer();
    t.items.add(new File([new Uint8Array(10)], 'dropped.dmp'));
    document.dispatchEvent(new DragEvent('drop', {dataTransfer: t, bubbles: true, cancelable: true}));
  });
  assert.match(await message(page), /dropped\.dmp: Read beyond end of file/);
  await stillRunning(page, 99);
  await typeKeys(page, 'LIST\n');
  await waitForScreen(page, (b, rows) => hasLine(rows, '10 PRINT 3'), 'the program, untouched');
});
