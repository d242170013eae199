// The page around the fracshow core (fracshow.js and fracshow.wasm): the
// canvas and its scaling, the keyboard, the URL's options, the end of the
// show, and saving the screen.  Everything runs in this page; nothing is
// loaded from elsewhere.  Its names stay inside one function: the loader's
// are global.
(function () {
  'use strict';

  // The URL parameters and the options they stand for.  The program checks
  // their values with its option table, as on its command line; only show
  // may be given more than once, and browse, a flag, takes no value.
  const urlOptions = {
    'clock': '--clock', 'key-after': '--key-after', 'turns': '--turns', 'picture': '--picture',
    'rate': '--rate', 'show': '--show', 'size': '--size', 'density': '--density', 'browse': '--browse',
    'stay': '--stay',
  };
  const repeatable = new Set(['show']);
  const flags = new Set(['browse']);
  // Parameters that sites and mail add to a shared link to follow who
  // clicked it: the page ignores them, and the link still runs.  utm_*
  // (utm_source, utm_medium, utm_campaign, ...), and the click ids of
  // advertisers and social sites.
  const tracking = /^(utm_\w*|fbclid|gclid|gclsrc|dclid|gbraid|wbraid|msclkid|yclid|twclid|ttclid|li_fat_id|igshid|mc_cid|mc_eid|_ga|_gl|ref_src)$/i;

  // Turns the query string into command-line words, each value joined to its
  // option ("--rate=max"), so that no value reads as an option.  A problem
  // the words cannot carry (an unknown parameter, one given twice, one
  // without a value) is said in the parameters' terms.
  function queryWords(search) {
    const words = [];
    const problems = [];
    const seen = new Set();
    for (const [key, value] of new URLSearchParams(search)) {
      if (tracking.test(key)) continue;
      if (!(key in urlOptions)) problems.push(`unknown parameter '${key}'`);
      else if (seen.has(key) && !repeatable.has(key)) problems.push(`'${key}' given twice`);
      else if (flags.has(key)) {
        if (value === '') words.push(urlOptions[key]);
        else problems.push(`'${key}' takes no value`);
      } else if (value === '') problems.push(`'${key}' needs a value`);
      // A control character (a NUL or a newline among them) would end or
      // split the program's words.
      else if (/[\u0000-\u001f\u007f]/.test(value)) problems.push(`'${key}' has a control character in its value`);
      else words.push(urlOptions[key] + '=' + value);
      seen.add(key);
    }
    return { words, problem: problems.join('; ') };
  }

  // The program's one-line refusal in the URL's terms: "fracshow: --rate:
  // expected ... (see --help)" reads "rate: expected ...".
  function refusal(line) {
    let text = line.replace(/^fracshow: /, '').replace(/ \(see --help\)$/, '');
    for (const [key, option] of Object.entries(urlOptions))
      text = text.replace(new RegExp('(?<=^|\\s)' + option + '(?![\\w-])', 'g'), key);
    return text;
  }

  const page = {
    state: 'loading', // loading, running, ended, refused (the URL's parameters), failed
    framedAt: null,   // performance.now() when the first framed picture reached the canvas
    lines: [],        // the turn lines of the current run (the last thousand)
    notice: '',
    name: '',         // the name of the running (or last) picture
    hidden: false,    // the tab is hidden: the program is held at its next pause
    held: 0,          // the pauses held while the tab was hidden
    puts: 0,          // the boxes copied into the canvas
    wakeLock: 'none', // the screen wake lock: none, held, released, or why it was refused
    fitted: null,     // the canvas on the stage, in device pixels: {left, top, width, height}
    worker: 'none',   // the service worker: none, registered, or why not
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

  // The stage ends where the bar begins: its height in whole CSS pixels, so
  // that the stage's device pixels are whole at any ratio.
  const bar = el('bar');
  function placeBar() {
    const height = Math.ceil(bar.getBoundingClientRect().height);
    if (document.documentElement.style.getPropertyValue('--bar') !== height + 'px')
      document.documentElement.style.setProperty('--bar', height + 'px');
  }

  // The canvas on the stage, centred at whole device pixels: scaled up by
  // the largest whole factor at which it fits, or, when the stage is smaller
  // than the screen, down to fit it with its aspect kept.  A factor of k
  // draws each screen pixel as k x k device pixels exactly, at any device
  // pixel ratio: the canvas is laid out at its own size and placed and
  // scaled by a transform, whose numbers are not rounded as the layout's
  // are (to 1/64 of a CSS pixel: at a ratio of 1.5 a width of 853.33 CSS
  // pixels would draw 1279.98 device pixels, a column short in the middle).
  function fit() {
    placeBar();
    const stage = el('stage');
    const ratio = window.devicePixelRatio || 1;
    const sw = Math.floor(stage.clientWidth * ratio), sh = Math.floor(stage.clientHeight * ratio);
    const scale = Math.min(sw / canvas.width, sh / canvas.height);
    let width, height;
    if (scale >= 1) {
      const k = Math.floor(scale);
      width = canvas.width * k;
      height = canvas.height * k;
    } else {
      width = Math.max(1, Math.min(sw, Math.round(canvas.width * scale)));
      height = Math.max(1, Math.min(sh, Math.round(canvas.height * scale)));
    }
    const left = Math.max(0, Math.floor((sw - width) / 2)), top = Math.max(0, Math.floor((sh - height) / 2));
    canvas.style.width = canvas.width + 'px';
    canvas.style.height = canvas.height + 'px';
    canvas.style.transform = `translate(${left / ratio}px, ${top / ratio}px) ` +
                             `scale(${width / canvas.width / ratio}, ${height / canvas.height / ratio})`;
    canvas.classList.toggle('smooth', scale < 1);
    page.fitted = { left, top, width, height };
  }
  window.addEventListener('resize', fit);
  new ResizeObserver(fit).observe(bar);

  // What the core's canvas display (display/web_display.cpp) calls.
  // An ImageData over the display's RGBA copy in the wasm memory.  When the
  // memory grows its buffer is replaced (the old one detached), and so is
  // this view, at the next put.
  let image = null;
  const display = {
    keys: [],
    wake: null, // ends the program's current pause, while it pauses
    // size=window: the stage in device pixels, so that the canvas shows the
    // screen pixel for pixel.
    nativeSize() {
      const stage = el('stage');
      const ratio = window.devicePixelRatio || 1;
      return [Math.floor(stage.clientWidth * ratio), Math.floor(stage.clientHeight * ratio)];
    },
    size(w, h) {
      canvas.width = w;
      canvas.height = h;
      image = null;
      fit();
    },
    // Set while the tab is hidden: the program's pause waits for it before
    // it goes on, so that nothing is drawn until the tab is shown again.
    hold: null,
    // "fracshow: NAME" while picture NAME is drawn ("NAME (3 of 7) -
    // fracshow" in the viewer): the page's title, and the link's text.
    title(text) {
      document.title = text;
      const link = el('link');
      const named = /^fracshow: (\S+)$/.exec(text) || /^(\S+) \(.*\) - fracshow$/.exec(text);
      const name = named ? named[1] : '';
      link.textContent = name;
      link.hidden = !named;
      page.name = name;
      const place = /^\S+ \((.*)\) - fracshow$/.exec(text);
      if (named) canvas.setAttribute('aria-label', `the picture ${name}` + (place ? `, ${place[1]}` : ''));
    },
    // The link that draws the picture entered again: the query the program
    // writes of it, which names its size and density when they are not the
    // defaults (the size size=window gave, which another window would not).
    link(query) {
      el('link').href = query;
    },
    // The viewer's f and s: full screen, and a download of the saved screen.
    fullscreen: () => fullscreen(),
    download: (path, name) => download(takeFile(path), name, 'image/png'),
    put(heap, ptr, w, h, x, y, bw, bh) {
      if (image === null || image.data.buffer !== heap.buffer || image.ptr !== ptr) {
        image = new ImageData(new Uint8ClampedArray(heap.buffer, ptr, w * h * 4), w, h);
        image.ptr = ptr;
      }
      context.putImageData(image, 0, 0, x, y, bw, bh);
      page.puts++;
      // Framed: the blue outer and red inner border stand at their corners.
      if (page.framedAt === null && heap[ptr + 2] === 0xaa && heap[ptr + 4 * (3 * w + 3)] === 0xaa &&
          heap[ptr + 4 * (3 * w + 3) + 2] === 0) {
        page.framedAt = performance.now();
        keepFiles();
      }
    },
  };

  // The browser's own keys, which pass to the browser and do not end the
  // show: full screen, reload, and every combination with Ctrl, Alt or Meta
  // (AltGr, which types characters, is none of them).
  function browserKey(e) {
    if (e.key === 'F11' || e.key === 'F5') return true;
    if (e.getModifierState && e.getModifierState('AltGraph')) return false;
    return e.ctrlKey || e.altKey || e.metaKey;
  }

  window.addEventListener('keydown', (e) => {
    // Esc leaves full screen, as the browser's own would, and is no key of the show.
    if (e.key === 'Escape' && document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    if (page.state !== 'running') return;
    // Tab and Shift+Tab move the focus; Enter and space press the button or
    // follow the link that has it.
    if (e.key === 'Tab') return;
    if ((e.target instanceof HTMLButtonElement || e.target instanceof HTMLAnchorElement) &&
        (e.key === 'Enter' || e.key === ' ')) return;
    // A modifier alone is no key, as on a PC keyboard.
    if (['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock'].includes(e.key)) return;
    if (browserKey(e)) return;
    e.preventDefault();
    // Ctrl and Alt never come here: their combinations are the browser's.
    press(e.key, e.shiftKey, 'key');
  });

  // A key for the program; how says what gave it (a key, a tap, a button).
  let pressedBy = 'key';
  function press(key, shift = false, how = 'key') {
    if (page.state !== 'running') return;
    pressedBy = how;
    display.keys.push({ key, ctrl: false, alt: false, shift });
    // The program pauses between slices of work; a key ends the pause.
    if (display.wake) display.wake();
  }
  const browsing = () => query.words.includes('--browse');

  // Touch (and a pen) on the stage: in the viewer, a swipe to the left is
  // the next picture, one to the right the previous, and a tap the next;
  // in the show, a tap or a swipe is a key.  The mouse's clicks are not: a
  // double click switches full screen.
  let touch = null;
  const stage = el('stage');
  stage.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'mouse' && e.isPrimary) touch = { id: e.pointerId, x: e.clientX, y: e.clientY };
  });
  stage.addEventListener('pointercancel', () => { touch = null; });
  stage.addEventListener('pointerup', (e) => {
    if (touch === null || e.pointerId !== touch.id) return;
    const dx = e.clientX - touch.x, dy = e.clientY - touch.y;
    touch = null;
    const swipe = Math.abs(dx) >= 40 && Math.abs(dx) > 1.5 * Math.abs(dy);
    if (!swipe && Math.hypot(dx, dy) > 20) return; // a drag up or down: nothing
    e.preventDefault();
    if (!browsing()) press('Enter', false, 'tap');
    else press(swipe && dx > 0 ? 'ArrowLeft' : 'ArrowRight', false, 'tap');
  });

  // Full screen: the stage alone, as the window's full screen shows the
  // picture alone; the canvas is fitted again on the resize that follows
  // (and with size=window the next picture takes the whole screen).  The
  // button enters it, a double click on the canvas enters and leaves it, and
  // so does Esc.
  function fullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else el('stage').requestFullscreen().catch((e) => notify('no full screen: ' + e.message));
  }
  document.addEventListener('fullscreenchange', fit);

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
    if (saved) download(takeFile(path), (page.name || 'fracshow') + '.' + ext, type);
  }

  // The bytes of the file at path in the program's memory file system, which
  // then no longer holds it.
  function takeFile(path) {
    const bytes = Module.FS.readFile(path);
    Module.FS.unlink(path);
    return bytes;
  }

  // The page's own parameter video (no value): the show is recorded from
  // its start (Save video); the others are the program's.
  const search = new URLSearchParams(location.search);
  const videoAtStart = search.has('video') && search.get('video') === '';
  const videoProblem = search.has('video') && !videoAtStart ? "'video' takes no value" : '';
  search.delete('video');
  const query = queryWords('?' + search.toString());
  if (videoProblem) query.problem = query.problem ? query.problem + '; ' + videoProblem : videoProblem;

  // Save video: the canvas recorded as it draws by the browser's own
  // recorder (WebM), in real time, until the button is pressed again or the
  // show ends, then saved as NAME.webm, NAME the picture then on the canvas.  page.video holds the last one's size and type.
  const recording = { recorder: null, chunks: [] };
  function startVideo() {
    if (recording.recorder) return;
    if (!window.MediaRecorder || !canvas.captureStream) return notify('this browser cannot record the canvas');
    const type = ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm'].find((t) => MediaRecorder.isTypeSupported(t));
    if (!type) return notify('this browser cannot record WebM');
    const stream = canvas.captureStream(30);
    const recorder = new MediaRecorder(stream, { mimeType: type, videoBitsPerSecond: 8e6 });
    recording.chunks = [];
    recorder.ondataavailable = (e) => { if (e.data.size > 0) recording.chunks.push(e.data); };
    recorder.onstop = () => {
      for (const track of stream.getTracks()) track.stop();
      const blob = new Blob(recording.chunks, { type: 'video/webm' });
      const name = (page.name || 'fracshow') + '.webm'; // the picture on the canvas at the end
      page.video = { name, size: blob.size, type };
      download(blob, name, 'video/webm');
      recording.recorder = null;
      el('video').textContent = 'Save video';
    };
    recorder.start(1000);
    recording.recorder = recorder;
    el('video').textContent = 'Stop video';
  }
  function stopVideo() {
    if (recording.recorder && recording.recorder.state !== 'inactive') recording.recorder.stop();
  }

  // Parameters refused, by the page or by the program: their message, and
  // nothing runs.
  function refuse(why) {
    page.state = 'refused';
    notify(why);
    say('The link\'s parameters are refused:');
    el('default').hidden = false;
  }

  // A touch screen, whose user has no keys to read of.
  const touchScreen = () => window.matchMedia('(pointer: coarse)').matches;

  function run() {
    page.state = 'running';
    page.lines = [];
    display.keys.length = 0;
    pressedBy = 'key';
    el('again').hidden = true;
    for (const id of ['previous', 'pause', 'next']) el(id).hidden = !browsing();
    if (browsing())
      say(touchScreen() ? 'Swipe or tap for the next picture, swipe right for the previous.'
                        : '→ next, ← previous, space pauses, s saves, f full screen, Esc or q ends.');
    else say(touchScreen() ? 'A tap ends the show.' : 'Any key ends the show.');
    lockScreen();
    const refused = [];
    page.printErr = (line) => refused.push(line);
    Module.ccall('fracshow_page_run', 'number', ['string'], [query.words.join('\n')], { async: true }).then((code) => {
      page.printErr = null;
      stopVideo();
      if (code === 2) return refuse(refusal(refused[0] || 'bad parameters'));
      if (code < 0) return page.fail('the canvas cannot be used');
      page.state = 'ended';
      unlockScreen();
      for (const id of ['previous', 'pause', 'next']) el(id).hidden = true;
      const turns = Module._fracshow_page_turns();
      say(code === 27 ? (pressedBy === 'tap' ? 'A tap ended the show.' : 'A key ended the show.')
                      : `The show ended after ${turns} turn${turns === 1 ? '' : 's'}.`);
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
      el('video').disabled = false;
      if (query.problem) refuse(query.problem);
      else {
        run();
        if (videoAtStart) startVideo();
      }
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

  // A button clicked with the pointer gives the focus back, so that the next
  // space or Enter is the show's key, not a second press of the button; one
  // pressed from the keyboard (Tab, then Enter) keeps it.
  for (const button of document.querySelectorAll('button'))
    button.addEventListener('click', (e) => { if (e.detail > 0) button.blur(); });
  el('again').addEventListener('click', () => run());
  el('previous').addEventListener('click', () => press('ArrowLeft', false, 'button'));
  el('next').addEventListener('click', () => press('ArrowRight', false, 'button'));
  el('pause').addEventListener('click', () => press(' ', false, 'button'));
  el('default').href = location.pathname;
  el('full').addEventListener('click', fullscreen);
  canvas.addEventListener('dblclick', fullscreen);
  el('pcx').addEventListener('click', () => save('pcx', 'image/x-pcx'));
  el('png').addEventListener('click', () => save('png', 'image/png'));

  // While the show runs, the screen stays on where the browser offers a
  // wake lock; the browser releases it when the tab is hidden, and the page
  // takes it again when the tab is shown.
  let wakeLock = null;
  function lockScreen() {
    if (!navigator.wakeLock || document.hidden || wakeLock !== null) return;
    wakeLock = 'asking';
    navigator.wakeLock.request('screen').then((lock) => {
      wakeLock = lock;
      page.wakeLock = 'held';
      lock.addEventListener('release', () => {
        if (wakeLock === lock) wakeLock = null;
        page.wakeLock = 'released';
      });
      if (page.state !== 'running') unlockScreen();
    }, (e) => {
      wakeLock = null;
      page.wakeLock = 'refused: ' + e.name;
    });
  }
  function unlockScreen() {
    if (wakeLock !== null && wakeLock !== 'asking') wakeLock.release().catch(() => {});
  }

  // A hidden tab draws nothing: the program is held at its next pause, and
  // goes on from there, on the same picture, when the tab is shown again.
  // The show's clock, the calendar's seconds (the program's time() reads
  // Date.now), stands still meanwhile, so that the picture has the rest of
  // its time when it is shown again rather than ending at once.
  let shown = null;
  const realNow = Date.now;
  let hiddenAt = null, hiddenFor = 0;
  Date.now = () => (hiddenAt !== null ? hiddenAt : realNow()) - hiddenFor;
  function visibility() {
    page.hidden = document.visibilityState === 'hidden';
    if (page.hidden && display.hold === null) {
      hiddenAt = realNow();
      const until = new Promise((resolve) => { shown = resolve; });
      display.hold = () => { page.held++; return until; };
    } else if (!page.hidden && display.hold !== null) {
      hiddenFor += realNow() - hiddenAt;
      hiddenAt = null;
      display.hold = null;
      shown();
      if (page.state === 'running') lockScreen();
    }
  }
  document.addEventListener('visibilitychange', visibility);
  visibility();

  // Over http, a service worker keeps the page's files, so that the page
  // once visited runs offline and installs as an app (manifest.webmanifest).
  // It is registered once the first picture is framed, so that it does not
  // compete with the page's loading.
  function keepFiles() {
    if (!('serviceWorker' in navigator) || location.protocol === 'file:' || page.worker !== 'none') return;
    page.worker = 'registering';
    navigator.serviceWorker.register('sw.js').then(() => { page.worker = 'registered'; },
                                                   (e) => { page.worker = 'refused: ' + e.message; });
  }

  el('video').addEventListener('click', () => (recording.recorder ? stopVideo() : startVideo()));
  fit();
})();
