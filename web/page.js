// The page around the fracshow core (fracshow.js and fracshow.wasm): the
// canvas and its scaling, the keyboard, the URL's options, the end of the
// show, and saving the screen.  Everything runs in this page; nothing is
// loaded from elsewhere.  Its names stay inside one function: the loader's
// are global.
(function () {
  'use strict';

  // The URL parameters that select the deterministic mode, and the options
  // they stand for.
  const urlOptions = { 'clock': '--clock', 'key-after': '--key-after', 'turns': '--turns', 'picture': '--picture' };

  // Turns the query string into command-line words.  Anything it cannot take
  // gives a notice, and then no words at all: the default mode.
  function queryWords(search) {
    const words = [];
    const problems = [];
    const seen = new Set();
    for (const [key, value] of new URLSearchParams(search)) {
      if (!(key in urlOptions)) problems.push(`unknown parameter '${key}'`);
      else if (seen.has(key)) problems.push(`'${key}' given twice`);
      else if (value === '' || value.includes('\n')) problems.push(`'${key}' needs a value`);
      else words.push(urlOptions[key], value);
      seen.add(key);
    }
    return { words: problems.length ? [] : words, problem: problems.join('; ') };
  }

  const page = {
    state: 'loading', // loading, running, ended, failed
    framedAt: null,   // performance.now() when the first framed picture reached the canvas
    lines: [],        // the turn lines of the current run (the last thousand)
    notice: '',
    name: '',         // the name of the running (or last) picture
  };
  window.fracshowPage = page;

  const el = (id) => document.getElementById(id);
  const canvas = el('screen');
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });

  function say(text) { el('status').textContent = text; }
  function notify(text) { page.notice = text; el('notice').textContent = text; }
  page.fail = (why) => {
    page.state = 'failed';
    say('fracshow cannot run here: ' + why);
  };

  // The largest whole factor at which the screen fits the stage, in device pixels.
  function fit() {
    const stage = el('stage');
    const ratio = window.devicePixelRatio || 1;
    const k = Math.max(1, Math.floor(Math.min(stage.clientWidth * ratio / canvas.width,
                                              stage.clientHeight * ratio / canvas.height)));
    canvas.style.width = (canvas.width * k / ratio) + 'px';
    canvas.style.height = (canvas.height * k / ratio) + 'px';
  }
  window.addEventListener('resize', fit);

  // What the core's canvas display (display/web_display.cpp) calls.
  let image = null; // an ImageData over the display's RGBA copy in the wasm memory
  const display = {
    keys: [],
    wake: null, // ends the program's current pause, while it pauses
    size(w, h) {
      canvas.width = w;
      canvas.height = h;
      image = null;
      fit();
    },
    // "fracshow: NAME" while picture NAME is drawn: the page's title, and a
    // link that draws that picture again.
    title(text) {
      document.title = text;
      const link = el('link');
      const name = text.replace(/^fracshow: /, '');
      link.textContent = name;
      link.href = '?picture=' + encodeURIComponent(name);
      link.hidden = name === text;
      page.name = name === text ? '' : name;
    },
    put(heap, ptr, w, h, x, y, bw, bh) {
      if (image === null || image.data.buffer !== heap.buffer || image.ptr !== ptr) {
        image = new ImageData(new Uint8ClampedArray(heap.buffer, ptr, w * h * 4), w, h);
        image.ptr = ptr;
      }
      context.putImageData(image, 0, 0, x, y, bw, bh);
      // Framed: the blue outer and red inner border stand at their corners.
      if (page.framedAt === null && heap[ptr + 2] === 0xaa && heap[ptr + 4 * (3 * w + 3)] === 0xaa &&
          heap[ptr + 4 * (3 * w + 3) + 2] === 0)
        page.framedAt = performance.now();
    },
  };

  window.addEventListener('keydown', (e) => {
    if (page.state !== 'running' || e.target instanceof HTMLButtonElement && (e.key === 'Enter' || e.key === ' ')) return;
    // A modifier alone is no key, as on a PC keyboard.
    if (['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock'].includes(e.key)) return;
    e.preventDefault();
    display.keys.push({ key: e.key, ctrl: e.ctrlKey, alt: e.altKey, shift: e.shiftKey });
    // The program pauses between slices of work; a key ends the pause.
    if (display.wake) display.wake();
  });

  function download(bytes, name, type) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], { type }));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  // The program's exports are called directly while it pauses: ccall, called
  // then, takes the paused run's pending end for its own, and the run's end
  // would never be seen.
  // The screen as the native --screenshot writes it, PNG or PCX as the
  // extension says, through the program's memory file system.
  function save(ext, type) {
    const path = '/tmp/fracshow.' + ext;
    const text = new TextEncoder().encode(path + '\0');
    const name = Module._malloc(text.length);
    Module.HEAPU8.set(text, name);
    const saved = Module._fracshow_page_save(name);
    Module._free(name);
    if (!saved) return;
    const bytes = Module.FS.readFile(path);
    Module.FS.unlink(path);
    download(bytes, (page.name || 'fracshow') + '.' + ext, type);
  }

  let query = queryWords(location.search);
  if (query.problem) notify(query.problem + ': running the default show');

  function run() {
    page.state = 'running';
    page.lines = [];
    display.keys.length = 0;
    el('again').hidden = true;
    say('Any key ends the show.');
    const refused = [];
    page.printErr = (line) => refused.push(line);
    Module.ccall('fracshow_page_run', 'number', ['string'], [query.words.join('\n')], { async: true }).then((code) => {
      page.printErr = null;
      if (code === 2) {
        // The core refused the options: its one-line reason, and the default show.
        notify((refused[0] || 'bad parameters').replace(/^fracshow: /, '').replace(/ \(see --help\)$/, '') +
               ': running the default show');
        query = { words: [], problem: '' };
        return run();
      }
      if (code < 0) return page.fail('the canvas cannot be used');
      page.state = 'ended';
      const turns = Module._fracshow_page_turns();
      say(code === 27 ? 'A key ended the show.' : `The show ended after ${turns} turn${turns === 1 ? '' : 's'}.`);
      el('again').hidden = false;
      el('again').focus();
    });
  }

  window.Module = {
    fracshowCanvas: display,
    // The turn lines of the run, the last thousand of an endless one.
    print: (line) => {
      page.lines.push(line);
      if (page.lines.length > 1000) page.lines.splice(0, page.lines.length - 1000);
    },
    printErr: (line) => { if (page.printErr) page.printErr(line); else console.warn(line); },
    onRuntimeInitialized() {
      el('png').disabled = false;
      el('pcx').disabled = false;
      run();
    },
    onAbort(what) { page.fail(String(what)); },
  };

  function load(src) {
    return new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = src;
      s.onload = resolve;
      s.onerror = () => reject(new Error('cannot load ' + src));
      document.body.appendChild(s);
    });
  }

  // Over http the loader fetches fracshow.wasm; a page opened from a file may
  // not fetch, so it takes the same bytes from a script.
  (location.protocol === 'file:'
    ? load('fracshow.wasm.js').then(() => { Module.wasmBinary = window.fracshowWasmBinary; })
    : Promise.resolve())
    .then(() => load('fracshow.js'))
    .catch((e) => page.fail(e.message + (location.protocol === 'file:' ? ' beside this page' : '')));

  el('again').addEventListener('click', () => run());
  el('pcx').addEventListener('click', () => save('pcx', 'image/x-pcx'));
  el('png').addEventListener('click', () => save('png', 'image/png'));
  fit();
})();
