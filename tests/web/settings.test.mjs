// SPDX-License-Identifier: MIT
// The settings and the user's own ROM images stay in the browser's storage
// from one visit to the next.
import assert from 'node:assert/strict';
import {readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';

import {hasLine, launch, NativeOut, openPage, removeAll, scratch, servePage, waitForScreen} from './support.mjs';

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

// A visitor of their own: a browser context with its own storage.
async function visitor() {
  const context = await browser.createBrowserContext();
  const page = await openPage(context, server.url);
  return {context, page};
}

async function reopen(page) {
  await page.reload();
  await page.waitForFunction(() => window.lurakPage && window.lurakPage.ready, {timeout: 20000});
}

async function openSettings(page) {
  if (!(await page.$eval('#zaustavi', (e) => e.disabled))) await page.click('#zaustavi');
  await page.click('#postavke');
  await page.waitForSelector('#postavke-dijalog[open]');
}

test('the settings dialog\'s choices are kept for the next visit', async () => {
  const {context, page} = await visitor();
  await openSettings(page);
  assert.equal(await page.$eval('#postavke-rom', (s) => s.options[s.selectedIndex].textContent), 'slobodni ROM');
  await page.select('#postavke-brzina', '0');
  await page.select('#postavke-velicina', '2');
  await page.$eval('#postavke-zvuk', (c) => {
    c.checked = false;
  });
  await page.$eval('#postavke-turbo', (c) => {
    c.checked = true;
  });
  await page.click('#postavke-prihvati');
  assert.equal(await page.$eval('#ekran', (c) => c.getBoundingClientRect().width), 512);
  await reopen(page);
  assert.equal(await page.$eval('#ekran', (c) => c.getBoundingClientRect().width), 512);
  await openSettings(page);
  assert.equal(await page.$eval('#postavke-brzina', (s) => s.value), '0');
  assert.equal(await page.$eval('#postavke-velicina', (s) => s.value), '2');
  assert.equal(await page.$eval('#postavke-zvuk', (c) => c.checked), false);
  assert.equal(await page.$eval('#postavke-turbo', (c) => c.checked), true);
  // Kept as the settings file the desktop program writes.
  const ini = await page.evaluate(() => localStorage.getItem('lurak.ini'));
  assert.match(ini, /\r\nuspori=0\r\n/);
  assert.match(ini, /\r\nx2=1\r\n/);
  assert.match(ini, /\r\nturbo=1\r\n/);
  await context.close();
});

test('ROM images picked by the user are kept in the browser and used by their set', async () => {
  // The free ROM's images under the names set 1 asks for, the banner
  // changed so that the picture tells which images run.
  const bas = readFileSync(join(NativeOut, 'lurak-bas.rom'));
  const crt = readFileSync(join(NativeOut, 'lurak-crt.rom'));
  let patched = 0;
  for (const image of [bas, crt]) {
    const at = image.indexOf('LURAK BASIC 1.0');
    if (at >= 0) {
      image.write('LURAK BASIC 9.9', at, 'latin1');
      ++patched;
    }
  }
  assert.equal(patched, 1, 'the banner is in one of the images');
  writeFileSync(join(dir, 'bas12.rom'), bas);
  writeFileSync(join(dir, 'crt12.rom'), crt);

  const {context, page} = await visitor();
  await openSettings(page);
  const setOne = () => page.$eval('#postavke-rom', (s) => [...s.options].find((o) => o.value === '1').textContent);
  assert.match(await setOne(), /nedostaje: bas12\.rom, crt12\.rom/);
  await (await page.$('#postavke-datoteke')).uploadFile(join(dir, 'bas12.rom'), join(dir, 'crt12.rom'));
  await page.waitForFunction(() => document.querySelectorAll('#postavke-romovi li').length === 2);
  assert.equal(await setOne(), 'verzija 102');
  await page.select('#postavke-rom', '1');
  await page.click('#postavke-prihvati');
  await page.click('#pokreni');
  await page.click('#brzo');
  await waitForScreen(
      page, (b, rows) => rows[0].includes('LURAK BASIC 9.9') && hasLine(rows, 'READY'), 'the picked images booting');

  // The next visit starts on them.
  await reopen(page);
  await page.click('#brzo');
  await waitForScreen(
      page, (b, rows) => rows[0].includes('LURAK BASIC 9.9') && hasLine(rows, 'READY'), 'the kept images booting');

  // Without one of them, the start says which file is missing.
  await openSettings(page);
  await page.evaluate(
      () => [...document.querySelectorAll('#postavke-romovi li')]
                .find((li) => li.textContent.startsWith('crt12.rom'))
                .querySelector('button')
                .click());
  await page.click('#postavke-otkazi');
  await reopen(page);
  await page.waitForFunction(() => !document.getElementById('poruka').hidden, {timeout: 5000});
  assert.match(await page.$eval('#poruka-tekst', (e) => e.textContent), /crt12\.rom/);
  await context.close();
});
