// SPDX-License-Identifier: MIT
// The web page's speed against lurak-run's on the same BASIC loop, in one
// run, and the page's load on the processor while it holds the machine's
// pace. Figures only; nothing here passes or fails.
//   LURAK_PAGE_DIR=build/web/page LURAK_OUT=build/bin LURAK_SETTINGS=rom/LurakEmulator.ini \
//     node bench/web/speed.mjs
import {readdirSync, statSync} from 'node:fs';
import {join} from 'node:path';

import {hasLine, launch, lurakRun, openPage, PageDir, pageText, programFolder, removeAll, servePage, sleep, waitForScreen} from '../../tests/web/support.mjs';

const MachineHz = 992250;
// A BASIC loop that never ends: arithmetic, a comparison, a jump.
const Loop = '10 A=A+1:B=A*2-A:IF A>10000 THEN A=0\n20 GOTO 10\nRUN\n';

const folder = programFolder();
const server = await servePage();
const browser = await launch();
try {
  const page = await openPage(browser, server.url);
  await page.click('#brzo');
  await waitForScreen(page, (b, rows) => hasLine(rows, 'READY'), 'READY');
  await page.click('#zalijepi');
  await page.$eval('#zalijepi-tekst', (t, text) => {
    t.value = text;
  }, Loop);
  await page.click('#zalijepi-upisi');
  await page.waitForFunction(() => document.getElementById('upisivanje').textContent === '');
  await sleep(500);

  // Unpaced, slice after slice with nothing else in between, as lurak-run
  // runs; the two take turns, so that the machine's other load falls on
  // both alike.
  const webRate = () => page.evaluate(() => {
    const api = window.lurakPage.api();
    const period = api.period();
    let slices = 0;
    const start = performance.now();
    while (performance.now() - start < 2000) {
      for (let i = 0; i < 20; ++i) api.slice(1);
      slices += 20;
    }
    return slices * period / ((performance.now() - start) / 1000);
  });
  const nativeRate = (cycles) => {
    const stats = lurakRun(folder, ['--type', Loop.replace(/\n/g, '\\n'), '--cycles', String(cycles), '--stats']);
    const seconds = Number(/seconds: ([\d.]+)/.exec(stats)[1]);
    return cycles / seconds;
  };
  const webs = [], natives = [];
  for (let round = 0; round < 5; ++round) {
    webs.push(await webRate());
    natives.push(nativeRate(Math.round(webs[round] * 2)));
  }
  const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];
  const web = median(webs), native = median(natives);

  // The loop runs: RUN is the last line, no READY after it.
  const rows = (await pageText(page)).filter((r) => r.trim());
  if (rows[rows.length - 1].trim() !== 'RUN') throw new Error('the loop is not running:\n' + rows.join('\n'));
  // The page's own fast mode, drawing every frame: the status strip's figure.
  await sleep(2500);
  const fastPercent = await page.$eval('#brzina', (e) => e.textContent);

  // Paced: the main thread's busy time per second of the page's run.
  await page.click('#brzo');
  await sleep(1500);
  const m0 = await page.metrics();
  const t0 = Date.now();
  await sleep(5000);
  const m1 = await page.metrics();
  const wall = (Date.now() - t0) / 1000;
  const pacedPercent = await page.$eval('#brzina', (e) => e.textContent);
  const busy = (m1.TaskDuration - m0.TaskDuration) / wall;
  const script = (m1.ScriptDuration - m0.ScriptDuration) / wall;

  const size = readdirSync(PageDir).reduce((sum, f) => sum + statSync(join(PageDir, f)).size, 0);
  const core = statSync(join(PageDir, 'lurak-machine.wasm')).size + statSync(join(PageDir, 'lurak-machine.js')).size;
  const mhz = (hz) => (hz / 1e6).toFixed(1) + ' MHz';
  console.log(`unpaced, same loop, 5 turns each: page ${webs.map(mhz).join(', ')}`);
  console.log(`                                lurak-run ${natives.map(mhz).join(', ')}`);
  console.log(`  medians: page ${mhz(web)}, lurak-run ${mhz(native)}, page/lurak-run ${(web / native).toFixed(2)}`);
  console.log(`  page in fast mode, drawing every frame: ${fastPercent} of the machine's clock`);
  console.log(
      `paced: ${pacedPercent} of the machine's clock (${mhz(MachineHz)}), main thread busy ` +
      `${(busy * 100).toFixed(1)}% of the time (script ${(script * 100).toFixed(1)}%)`);
  console.log(`page size: ${size} bytes in all, of which ${core} the machine (wasm + its loader)`);
} finally {
  await browser.close();
  await server.close();
  removeAll(folder);
}
