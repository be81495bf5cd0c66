// SPDX-License-Identifier: MIT
// The page around the machine: the toolbar, the canvas, the keyboard, the
// sound, files in and out, and the settings kept in the browser's storage.
// Everything the machine does is the library's (lurak-machine.js, built
// from the same sources as the desktop program); this script only hands it
// the user's events between two slices and paces it by the browser's clock.
'use strict';

(() => {
  const MachineHz = 992250;      // the machine's clock, cycles a second
  const SampleRate = 22050;      // its sound stream, samples a second
  const FrameBudgetMs = 12;      // the most a frame spends running the machine
  const MaxDueSlices = 8;        // slices owed after a stall are forgiven
  const MaxFileBytes = 1 << 20;  // tapes hold at most a MiB
  const MaxRomBytes = 65536;
  const Storage = {ini: 'lurak.ini', scale: 'lurak.velicina', roms: 'lurak.romovi', shots: 'lurak.slike'};

  const $ = (id) => document.getElementById(id);
  const canvas = $('ekran');
  const context = canvas.getContext('2d');
  const picture = context.createImageData(256, 256);

  let api = null;
  let fast = false;
  let paused = false;
  let lastTime = 0;
  let dueSlices = 0;
  let sound = null;  // {context, node} once the user has clicked
  let speedCycles = 0;
  let speedSince = 0;
  let speedPercent = -1;
  let chosenTapeEntry = -1;

  // --- Messages --------------------------------------------------------------

  function showMessage(text) {
    if (!text) return;
    $('poruka-tekst').textContent = text;
    $('poruka').hidden = false;
  }
  $('poruka-zatvori').addEventListener('click', () => {
    $('poruka').hidden = true;
    canvas.focus();
  });

  // What the error box would have shown, one message a line.
  function showErrors() {
    const text = api.errors().trim();
    if (text) showMessage(text);
  }

  // --- Storage ---------------------------------------------------------------

  function load(key, fallback) {
    try {
      const v = localStorage.getItem(key);
      return v === null ? fallback : v;
    } catch (e) {
      return fallback;
    }
  }
  function save(key, value) {
    try {
      localStorage.setItem(key, value);
      return true;
    } catch (e) {
      showMessage('Preglednik ne dopušta spremanje postavki: ' + e.message);
      return false;
    }
  }
  function toBase64(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(s);
  }
  function fromBase64(text) {
    const s = atob(text);
    const bytes = new Uint8Array(s.length);
    for (let i = 0; i < s.length; ++i) bytes[i] = s.charCodeAt(i);
    return bytes;
  }
  function storedRoms() {
    try {
      const roms = JSON.parse(load(Storage.roms, '{}'));
      return roms && typeof roms === 'object' ? roms : {};
    } catch (e) {
      return {};
    }
  }

  // --- The machine's calls ---------------------------------------------------

  function bindMachine() {
    const c = Module.cwrap;
    api = {
      start: c('lurak_start', null, []),
      putFile: c('lurak_put_file', 'number', ['number', 'string', 'number', 'number']),
      run: c('lurak_run', null, []),
      stop: c('lurak_stop', null, []),
      reset: c('lurak_reset', null, []),
      running: c('lurak_running', 'number', []),
      slice: c('lurak_slice', 'number', ['number']),
      holdUntil: c('lurak_hold_until', 'number', []),
      picture: c('lurak_picture', 'number', ['number']),
      key: c('lurak_key', 'number', ['string', 'string', 'number']),
      releaseKeys: c('lurak_release_keys', null, []),
      paste: c('lurak_paste', 'number', ['string']),
      typingLeft: c('lurak_typing_left', 'number', []),
      typingCancel: c('lurak_typing_cancel', null, []),
      inBuffer: c('lurak_in_buffer', 'number', ['number']),
      openTape: c('lurak_open_tape', 'number', ['string', 'number', 'number']),
      tapeLines: c('lurak_tape_lines', 'string', []),
      chooseRecording: c('lurak_choose_recording', null, ['number']),
      closeTape: c('lurak_close_tape', null, []),
      tapePosition: c('lurak_tape_position', 'number', []),
      loadSnapshot: c('lurak_load_snapshot', 'number', ['string', 'number', 'number']),
      saveSnapshot: c('lurak_save_snapshot', 'number', []),
      outBytes: c('lurak_out_bytes', 'number', []),
      setting: c('lurak_setting', 'number', ['string']),
      romSetText: c('lurak_rom_set_text', 'string', ['string', 'number']),
      applySettings: c('lurak_apply_settings', null, ['number', 'number', 'number', 'number', 'number']),
      loadRomSet: c('lurak_load_rom_set', null, []),
      settingsText: c('lurak_settings_text', 'string', []),
      errors: c('lurak_errors', 'string', []),
      caption: c('lurak_caption', 'string', []),
      soundTake: c('lurak_sound_take', 'number', []),
      period: c('lurak_period', 'number', []),
    };
  }

  // Bytes into the module's memory for one call.
  function withBytes(bytes, call) {
    const at = api.inBuffer(bytes.length);
    Module.HEAPU8.set(bytes, at);
    return call(at, bytes.length);
  }
  function outBytes(length) {
    return Module.HEAPU8.slice(api.outBytes(), api.outBytes() + length);
  }

  // --- Picture ---------------------------------------------------------------

  function draw(always) {
    const at = api.picture(always ? 1 : 0);
    if (!at) return;
    picture.data.set(Module.HEAPU8.subarray(at, at + 256 * 256 * 4));
    context.putImageData(picture, 0, 0);
  }

  function setScale(scale) {
    document.body.classList.remove('velicina-1', 'velicina-2', 'velicina-fit');
    document.body.classList.add('velicina-' + scale);
    $('velicina').value = scale;
  }

  // --- Sound -----------------------------------------------------------------

  // Browsers start sound only after the user has done something on the page.
  async function startSound() {
    if (sound || !window.AudioContext) return;
    sound = {context: null, node: null};
    try {
      const ctx = new AudioContext({sampleRate: SampleRate, latencyHint: 'interactive'});
      await ctx.audioWorklet.addModule('sound.js');
      const node = new AudioWorkletNode(ctx, 'lurak-sound', {outputChannelCount: [1]});
      node.connect(ctx.destination);
      await ctx.resume();
      sound = {context: ctx, node: node};
      $('zvuk-napomena').hidden = true;
    } catch (e) {
      $('zvuk-napomena').textContent = 'Zvuk nije dostupan: ' + e.message;
    }
  }

  let soundSamples = 0;  // handed to the device so far
  let pacedSlices = 0;
  function handOverSound() {
    const n = api.soundTake();
    if (n === 0 || !sound || !sound.node) return;
    sound.node.port.postMessage(outBytes(n));
    soundSamples += n;
  }

  // --- The run ---------------------------------------------------------------

  // One animation frame: as many paced slices as the machine's clock owes
  // since the last frame (unpaced ones, as a fast tape read makes, take no
  // time of it), or in fast mode as many slices as fit in the frame.
  function frame(now) {
    requestAnimationFrame(frame);
    const running = api.running() === 1;
    if (running && !paused && performance.now() >= api.holdUntil()) {
      const period = api.period();
      const end = performance.now() + FrameBudgetMs;
      if (!fast) {
        dueSlices += (now - lastTime) * MachineHz / 1000 / period;
        if (dueSlices > MaxDueSlices) dueSlices = 1;
      }
      while (performance.now() < end) {
        if (!fast && dueSlices < 1) break;
        const result = api.slice(fast ? 1 : 0);
        if (result === 2) break;
        if (result === 0) {
          --dueSlices;
          ++pacedSlices;
        }
        speedCycles += period;
      }
      if (fast) dueSlices = 0;
    } else {
      dueSlices = 0;
    }
    lastTime = now;
    draw(false);
    handOverSound();
    showErrors();
    updateStatus(now);
  }

  function updateStatus(now) {
    const running = api.running() === 1;
    if (!speedSince || !running || paused) {
      speedSince = now;
      speedCycles = 0;
      if (!running || paused) speedPercent = -1;
    } else if (now - speedSince >= 1000) {
      speedPercent = Math.round(speedCycles * 100000 / MachineHz / (now - speedSince));
      speedSince = now;
      speedCycles = 0;
    }
    $('brzina').textContent = speedPercent >= 0 ? speedPercent + '%' : '';
    const state = [];
    if (!running) state.push('Zaustavljeno');
    if (running && paused) state.push('Pauza');
    if (fast) state.push('Brzo');
    $('stanje').textContent = state.join(' · ');
    const pos = api.tapePosition();
    $('traka').textContent = pos > 0 ? 'Kazeta: ' + pos : '';
    const left = api.typingLeft();
    $('upisivanje').textContent = left > 0 ? 'Upisujem: još ' + left + ' znakova' : '';
    $('pokreni').disabled = running;
    $('zaustavi').disabled = !running;
    $('reset').disabled = !running;
    $('pauza').disabled = !running;
    $('postavke').disabled = running;
    $('pauza').setAttribute('aria-pressed', running && paused ? 'true' : 'false');
    $('brzo').setAttribute('aria-pressed', fast ? 'true' : 'false');
    document.title = api.caption();
  }

  function run() {
    api.loadRomSet();
    api.run();
    paused = false;
    showErrors();
  }

  // --- Keyboard --------------------------------------------------------------

  function typingTarget(e) {
    const t = e.target;
    return t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.tagName === 'SELECT' || t.isContentEditable);
  }

  function onKey(e, down) {
    if (typingTarget(e) || document.querySelector('dialog[open]')) return;
    // Keys of the page's own; the browser keeps F5, F11, F12 and its
    // shortcuts with Control or Meta.
    if (down && e.code === 'F9') {
      setFast(!fast);
      e.preventDefault();
      return;
    }
    if (down && e.code === 'Pause') {
      paused = !paused && api.running() === 1;
      e.preventDefault();
      return;
    }
    if (down && e.code === 'Insert') {
      openPaste();
      e.preventDefault();
      return;
    }
    if (down && e.code === 'Escape' && api.typingLeft() > 0) api.typingCancel();
    if (['F5', 'F10', 'F11', 'F12'].includes(e.code) || e.metaKey) return;
    if (e.ctrlKey && ['KeyV', 'KeyC', 'KeyR', 'KeyW', 'KeyT', 'KeyL'].includes(e.code)) return;
    startSound();
    if (api.key(e.code, e.key, down ? 1 : 0) !== 0) e.preventDefault();
  }
  document.addEventListener('keydown', (e) => onKey(e, true));
  document.addEventListener('keyup', (e) => onKey(e, false));
  window.addEventListener('blur', () => api && api.releaseKeys());

  // --- Paste -----------------------------------------------------------------

  function paste(text) {
    if (!text) return;
    if (api.running() !== 1) run();
    const skipped = api.paste(text);
    if (skipped > 0) showMessage('Upisujem; preskočeno bez tipke: ' + skipped);
    canvas.focus();
  }
  function openPaste() {
    $('zalijepi-tekst').value = '';
    $('zalijepi-dijalog').showModal();
  }
  $('zalijepi').addEventListener('click', openPaste);
  $('zalijepi-upisi').addEventListener('click', () => {
    $('zalijepi-dijalog').close();
    paste($('zalijepi-tekst').value);
  });
  $('zalijepi-odustani').addEventListener('click', () => $('zalijepi-dijalog').close());
  document.addEventListener('paste', (e) => {
    if (typingTarget(e) || document.querySelector('dialog[open]')) return;
    e.preventDefault();
    paste(e.clipboardData.getData('text/plain'));
  });

  // --- Tape ------------------------------------------------------------------

  function tapeList() {
    return api.tapeLines().split('\n').filter((l) => l).map((l) => {
      const tab = l.indexOf('\t');
      return {entry: Number(l.slice(0, tab)), text: l.slice(tab + 1)};
    });
  }

  function fillTapeDialog(name) {
    const list = $('kazeta-popis');
    list.textContent = '';
    for (const line of tapeList()) {
      const o = document.createElement('option');
      o.value = String(line.entry);
      o.textContent = line.text;
      list.appendChild(o);
    }
    if (list.options.length > 0) list.selectedIndex = 0;
    $('kazeta-ime').textContent = name || '(nema kazete)';
  }

  // Reads a tape file into the tape dialog's list; false when it is refused.
  function openTape(name, bytes) {
    if (bytes.length > MaxFileBytes) {
      showMessage(name + ': datoteka je prevelika za kazetu');
      return false;
    }
    const n = withBytes(bytes, (at, size) => api.openTape(name, at, size));
    showErrors();
    if (n < 0) return false;
    fillTapeDialog(name);
    return true;
  }

  // The tape at a recording (the first, or the one named), as the tape
  // dialog's U redu.
  function insertTape(name, bytes, recording) {
    if (!openTape(name, bytes)) return false;
    const lines = tapeList();
    let line = lines[0];
    if (recording) {
      line = lines.find((l) => l.text.slice(0, 10).trim() === recording);
      if (!line) {
        showMessage(name + ': na kazeti nema zapisa ' + recording);
        return false;
      }
    }
    api.chooseRecording(line.entry);
    return true;
  }

  $('kazeta').addEventListener('click', () => $('kazeta-dijalog').showModal());
  $('kazeta-datoteka').addEventListener('change', async (e) => {
    const f = e.target.files[0];
    e.target.value = '';
    if (!f) return;
    const bytes = new Uint8Array(await f.arrayBuffer());
    if (!openTape(f.name, bytes)) fillTapeDialog($('kazeta-ime').textContent);
  });
  $('kazeta-zatvori').addEventListener('click', () => {
    api.closeTape();
    fillTapeDialog('');
  });
  $('kazeta-ok').addEventListener('click', () => {
    const list = $('kazeta-popis');
    if (list.options.length === 0)
      api.chooseRecording(-1);
    else if (list.selectedIndex >= 0)
      api.chooseRecording(Number(list.value));
    $('kazeta-dijalog').close();
    canvas.focus();
  });
  $('kazeta-popis').addEventListener('dblclick', () => $('kazeta-ok').click());
  $('kazeta-odustani').addEventListener('click', () => $('kazeta-dijalog').close());

  // --- Snapshots -------------------------------------------------------------

  function loadSnapshot(name, bytes) {
    const ok =
        withBytes(bytes.subarray(0, Math.min(bytes.length, 65536)), (at, size) => api.loadSnapshot(name, at, size));
    showErrors();
    draw(true);
    return ok === 1;
  }

  function download(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], {type: type}));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  // lurak-<date>-<number>.<ext>, numbered on from the last one this
  // browser gave.
  function fileName(ext) {
    const n = Number(load(Storage.shots, '0')) + 1;
    save(Storage.shots, String(n));
    const d = new Date();
    const date =
        d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' + String(d.getDate()).padStart(2, '0');
    return 'lurak-' + date + '-' + String(n).padStart(3, '0') + '.' + ext;
  }

  $('ucitaj').addEventListener('click', () => $('dmp-datoteka').click());
  $('dmp-datoteka').addEventListener('change', async (e) => {
    const f = e.target.files[0];
    e.target.value = '';
    if (f) loadSnapshot(f.name, new Uint8Array(await f.arrayBuffer()));
    canvas.focus();
  });
  $('spremi').addEventListener('click', () => {
    const n = api.saveSnapshot();
    download(fileName('dmp'), outBytes(n), 'application/octet-stream');
  });

  // --- Screenshot ------------------------------------------------------------

  // A PNG at the picture's size: 256 pixels, or 512 when double.
  $('slika').addEventListener('click', () => {
    const scale = $('velicina').value === '2' ? 2 : 1;
    const out = document.createElement('canvas');
    out.width = out.height = 256 * scale;
    const c = out.getContext('2d');
    c.imageSmoothingEnabled = false;
    c.drawImage(canvas, 0, 0, out.width, out.height);
    out.toBlob(
        (blob) => blob.arrayBuffer().then((b) => download(fileName('png'), new Uint8Array(b), 'image/png')),
        'image/png');
  });

  // --- Dropping files ----------------------------------------------------------

  // A .tap goes in at its first recording, a .dmp is loaded (a stopped
  // machine is started first).
  async function dropFile(f) {
    const bytes = new Uint8Array(await f.arrayBuffer());
    if (/\.dmp$/i.test(f.name))
      loadSnapshot(f.name, bytes);
    else if (/\.tap$/i.test(f.name))
      insertTape(f.name, bytes, '');
    else
      showMessage(f.name + ': ispustite datoteku .tap ili .dmp');
  }
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('vuci');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('vuci'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('vuci');
    if (e.dataTransfer.files.length > 0)
      dropFile(e.dataTransfer.files[0]);
    else
      paste(e.dataTransfer.getData('text/plain'));
  });

  // --- Settings ----------------------------------------------------------------

  function romPresent(name, roms) {
    return !!name && (name in roms || name === 'lurak-bas.rom' || name === 'lurak-crt.rom');
  }

  function fillSettings() {
    const roms = storedRoms();
    const sets = $('postavke-rom');
    sets.textContent = '';
    for (let n = 1; n <= 5; ++n) {
      const opis = api.romSetText('opis', n);
      if (!opis.trim()) continue;
      const bas = api.romSetText('bas', n);
      const crt = api.romSetText('crt', n);
      const missing = [bas, crt].filter((f) => !romPresent(f, roms));
      const o = document.createElement('option');
      o.value = String(n);
      o.textContent = opis + (missing.length ? ' (nedostaje: ' + missing.join(', ') + ')' : '');
      sets.appendChild(o);
    }
    sets.value = String(api.setting('aktivni'));
    $('postavke-velicina').value = load(Storage.scale, api.setting('x2') === 1 ? '2' : '1');
    $('postavke-brzina').value = String(api.setting('uspori') === 1 ? 1 : 0);
    $('postavke-zvuk').checked = api.setting('zvuk') > 0;
    $('postavke-turbo').checked = api.setting('turbo') > 0;
    const list = $('postavke-romovi');
    list.textContent = '';
    for (const name of Object.keys(roms).sort()) {
      const li = document.createElement('li');
      li.textContent = name + ' ';
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = 'Ukloni';
      remove.addEventListener('click', () => {
        const all = storedRoms();
        delete all[name];
        save(Storage.roms, JSON.stringify(all));
        // The image stays in the program's folder until the page is loaded again.
        fillSettings();
      });
      li.appendChild(remove);
      list.appendChild(li);
    }
  }

  $('postavke').addEventListener('click', () => {
    fillSettings();
    $('postavke-dijalog').showModal();
  });
  $('postavke-datoteke').addEventListener('change', async (e) => {
    const roms = storedRoms();
    for (const f of e.target.files) {
      if (f.size > MaxRomBytes) {
        showMessage(f.name + ': datoteka je prevelika za ROM');
        continue;
      }
      const bytes = new Uint8Array(await f.arrayBuffer());
      if (withBytes(bytes, (at, size) => api.putFile(1, f.name, at, size)) === 1) roms[f.name] = toBase64(bytes);
    }
    e.target.value = '';
    showErrors();
    save(Storage.roms, JSON.stringify(roms));
    fillSettings();
  });
  $('postavke-prihvati').addEventListener('click', () => {
    const scale = $('postavke-velicina').value;
    api.applySettings(
        Number($('postavke-rom').value) || 0, scale === '2' ? 1 : 0, Number($('postavke-brzina').value),
        $('postavke-zvuk').checked ? 1 : 0, $('postavke-turbo').checked ? 1 : 0);
    save(Storage.scale, scale);
    setScale(scale);
    keepSettings();
    $('postavke-dijalog').close();
  });
  $('postavke-otkazi').addEventListener('click', () => $('postavke-dijalog').close());
  $('velicina').addEventListener('change', () => {
    save(Storage.scale, $('velicina').value);
    setScale($('velicina').value);
  });

  function keepSettings() {
    showErrors();
    const text = api.settingsText();
    if (text) save(Storage.ini, text);
  }

  function setFast(on) {
    fast = on;
    updateStatus(performance.now());
  }

  // --- Toolbar -----------------------------------------------------------------

  $('pokreni').addEventListener('click', () => {
    run();
    canvas.focus();
  });
  $('zaustavi').addEventListener('click', () => {
    api.stop();
    draw(true);
  });
  $('reset').addEventListener('click', () => {
    api.reset();
    canvas.focus();
  });
  $('pauza').addEventListener('click', () => {
    paused = !paused && api.running() === 1;
    canvas.focus();
  });
  $('brzo').addEventListener('click', () => {
    setFast(!fast);
    canvas.focus();
  });
  document.addEventListener('pointerdown', startSound);
  window.addEventListener('pagehide', () => api && keepSettings());

  // --- Start -------------------------------------------------------------------

  // What the address asks for: ?tape=NAME.tap&entry=RECORDING puts a tape
  // beside the page in at that recording; ?basic=NAME.bas types a BASIC
  // program beside the page and runs it; &type=TEXT types TEXT.
  async function fromAddress() {
    const q = new URLSearchParams(location.search);
    const fetchBytes = async (name) => {
      const r = await fetch(name);
      if (!r.ok) throw new Error(name + ': ' + r.status + ' ' + r.statusText);
      return new Uint8Array(await r.arrayBuffer());
    };
    try {
      if (q.get('tape')) insertTape(q.get('tape'), await fetchBytes(q.get('tape')), q.get('entry') || '');
      if (q.get('basic')) paste(new TextDecoder().decode(await fetchBytes(q.get('basic'))) + '\nRUN\n');
      if (q.get('type')) paste(q.get('type'));
    } catch (e) {
      showMessage('Nije učitano: ' + e.message);
    }
  }

  function start() {
    bindMachine();
    // The settings file and the user's ROM images, as this browser kept
    // them, go back where the library looks for them.
    const ini = load(Storage.ini, '');
    if (ini) withBytes(new TextEncoder().encode(ini), (at, size) => api.putFile(0, '', at, size));
    const roms = storedRoms();
    for (const name of Object.keys(roms)) {
      try {
        withBytes(fromBase64(roms[name]), (at, size) => api.putFile(1, name, at, size));
      } catch (e) {
        showMessage(name + ': ' + e.message);
      }
    }
    api.start();
    showErrors();
    setScale(load(Storage.scale, api.setting('x2') === 1 ? '2' : '1'));
    keepSettings();
    run();
    draw(true);
    canvas.focus();
    // For the tests and the benchmark: what the page has done so far.
    window.lurakPage = {
      api: () => api,
      soundSamples: () => soundSamples,
      pacedSlices: () => pacedSlices,
      sound: () => sound,
      ready: true,
    };
    fromAddress();
    requestAnimationFrame((t) => {
      lastTime = t;
      frame(t);
    });
  }

  window.Module = {
    onRuntimeInitialized: start,
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
  };
})();
