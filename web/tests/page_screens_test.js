// The page on phones, small windows and fractional pixel ratios, with a
// keyboard and a screen reader, from shared links, hidden, offline and
// served, in headless Chromium:
//   - on a touch screen (375x667 and 320x568 at two device pixels to a CSS
//     pixel) a swipe or a tap moves the viewer between its pictures, and so
//     do its on-screen buttons; a tap ends the show, and the page says so;
//     the bar wraps and stays on the screen;
//   - the canvas scales down to fit a smaller window, its aspect kept, and
//     at device pixel ratios 1.5 and 3 it is drawn at whole device pixels:
//     a screenshot shows the native picture, each pixel k x k, exactly;
//   - Tab and Shift+Tab move the focus and never end the show (nor the
//     viewer, whose buttons they reach); the canvas is an image named after
//     its picture, the status a live region; no serious or critical finding
//     of axe-core, running, browsing, ended or refused;
//   - a NUL or another control character in a value is refused; tracking
//     parameters are ignored; the picture's link draws what the page shows;
//     without JavaScript the page says what it needs;
//   - hidden, the page draws nothing, and shown again it draws on from
//     there: the same pictures and lines as the native program; the wake
//     lock is held while the show runs and is visible;
//   - once visited, the page installs (manifest, icons, service worker) and
//     runs with its server gone;
//   - scripts/serve_page.py (make serve) serves the page's files only,
//     compressed, with the module preloaded.
//
//   node page_screens_test.js NATIVE_BINARY WEB_BUILD_DIR
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const { serve } = require('./browser.js');
const { scratch, check, showNames, until, newPage, open, python_, canvasShows, accessibilityFindings, runTests, nativeRun } = require('./page_tools.js');

const [native, webDir] = process.argv.slice(2);
const shows = showNames(native);
const [first, second, third] = shows;


const phone = { width: 375, height: 667, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const smallPhone = { width: 320, height: 568, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const pageLines = (page) => page.evaluate(() => window.fracshowPage.lines.join('\n') + '\n');
const title = (page, text) => until(page, (t) => document.title === t, `the title "${text}"`, 30000, text);
const ended = (page, what, ms = 10000) => until(page, () => window.fracshowPage.state === 'ended', what, ms);

// The bar's parts that show, each inside the viewport, and each button on
// one line.
const barOnScreen = (page) => page.evaluate(() => {
  const out = [];
  for (const e of document.querySelectorAll('#bar > *, #messages > *')) {
    const r = e.getBoundingClientRect();
    if (r.width === 0 && r.height === 0) continue;
    const line = parseFloat(getComputedStyle(e).lineHeight) || 20;
    if (r.left < 0 || r.top < 0 || r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5 ||
        (e instanceof HTMLButtonElement && r.height > 2.2 * line))
      out.push(`${e.id} at ${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.width)}x${Math.round(r.height)}`);
  }
  const status = document.getElementById('status').getBoundingClientRect();
  if (status.width < 100) out.push(`the status only ${status.width} px wide`);
  return out;
});

// The centre of the canvas on the screen, in CSS pixels.
const canvasCentre = (page) => page.$eval('#screen', (c) => {
  const r = c.getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
});

async function swipe(page, dx) {
  const { x, y } = await canvasCentre(page);
  await page.touchscreen.touchStart(x, y);
  await page.touchscreen.touchMove(x + dx / 2, y);
  await page.touchscreen.touchMove(x + dx, y);
  await page.touchscreen.touchEnd();
}

async function touch(browser, base) {
  const list = [`${first}-01005`, `${second}-01015`, `${third}-00042`];
  const page = await open(browser, base, `?browse&picture=${list.join(',')}&rate=max&stay=60`, phone);
  const at = (k) => title(page, `${list[k]} (${k + 1} of 3) - fracshow`);
  await at(0);
  const bar = await barOnScreen(page);
  check(bar.length === 0, `375x667@2, browsing: the bar and its buttons stay on the screen ${bar.join('; ')}`);
  await page.screenshot({ path: path.join(scratch, 'phone-browse.png') });
  await swipe(page, -150);
  await at(1);
  await swipe(page, 150);
  await at(0);
  const { x, y } = await canvasCentre(page);
  await page.touchscreen.tap(x, y);
  await at(1);
  check(true, 'a swipe to the left is the next picture, one to the right the previous, and a tap the next');
  await page.tap('#next');
  await at(2);
  await page.tap('#previous');
  await at(1);
  check(await page.evaluate(() => window.fracshowPage.state) === 'running',
        'the on-screen Next and Previous buttons move between the pictures, the viewer running');
  await page.close();

  // The pause button holds the picture being drawn (100000 iterations at
  // 10000 a second), and again draws on; 320 px wide, the bar still fits.
  const slow = await open(browser, base, `?browse&picture=${list[0]},${list[1]}&rate=10000&stay=60`, smallPhone);
  await until(slow, () => window.fracshowPage.framedAt, 'the first picture framed', 30000);
  const narrow = await barOnScreen(slow);
  check(narrow.length === 0, `320x568@2, browsing: the bar and its buttons stay on the screen ${narrow.join('; ')}`);
  await slow.tap('#pause');
  await until(slow, () => window.Module.fracshowCanvas.keys.length === 0, 'the pause taken');
  const held = await slow.evaluate(() => ({ puts: window.fracshowPage.puts, now: performance.now() }));
  await until(slow, (t) => performance.now() > t + 1000, 'a second held', 5000, held.now);
  const still = await slow.evaluate(() => window.fracshowPage.puts);
  await slow.tap('#pause');
  await until(slow, (n) => window.fracshowPage.puts > n, 'drawing on', 5000, still);
  check(still === held.puts && await slow.evaluate(() => window.fracshowPage.lines.length) === 0,
        'the on-screen pause holds the picture midway (nothing drawn for a second), and again draws on');
  await slow.close();

  // The show: a tap ends it as a key does, and the page says so.
  const show = await open(browser, base, '', smallPhone);
  await until(show, () => window.fracshowPage.framedAt, 'a framed picture');
  const small = await barOnScreen(show);
  check(small.length === 0, `320x568@2: the bar wraps and stays on the screen ${small.join('; ')}`);
  const c = await canvasCentre(show);
  await show.touchscreen.tap(c.x, c.y);
  await ended(show, 'the end of the show by a tap');
  const status = await show.$eval('#status', (e) => e.textContent);
  check(status === 'A tap ended the show.', `a tap ends the show: "${status}"`);
  await show.close();
}

// The canvas on the stage, as the page placed it and as the browser drew it.
// drawn is its size in device pixels, null unless whole ones.
const placed = (page) => page.evaluate(() => {
  const c = document.getElementById('screen'), stage = document.getElementById('stage');
  const r = c.getBoundingClientRect();
  const device = [r.left, r.top, r.width, r.height].map((v) => v * devicePixelRatio);
  const whole = device.every((v) => Math.abs(v - Math.round(v)) < 0.001);
  return { fitted: window.fracshowPage.fitted, drawn: whole ? device.slice(2).map(Math.round) : null,
           at: device.slice(0, 2).map(Math.round), screen: [c.width, c.height], rect: [r.left, r.top, r.right, r.bottom],
           stage: [stage.clientWidth, stage.clientHeight] };
});

// Whether the screenshot's box at (left, top) shows the PNG file's picture
// with each pixel k x k device pixels.
function differing(shot, png, left, top, k) {
  return python_(`
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert('RGB')
want = Image.open(sys.argv[2]).convert('RGB')
left, top, k = (int(a) for a in sys.argv[3:6])
want = want.resize((want.width * k, want.height * k), Image.NEAREST)
got = shot.crop((left, top, left + want.width, top + want.height))
print(sum(1 for a, b in zip(got.getdata(), want.getdata()) if a != b))`, shot, png, String(left), String(top), String(k));
}

async function scaling(browser, base) {
  const query = '?clock=1000:2000&turns=1&rate=max';
  const want = nativeRun(native, ['--clock', '1000:2000', '--turns', '1'], 'scaling.png');
  // Whole factors at fractional ratios: every device pixel is the native one's.
  for (const viewport of [{ width: 1366, height: 768, deviceScaleFactor: 1.5 }, { width: 700, height: 560, deviceScaleFactor: 3 },
                          { width: 853, height: 700, deviceScaleFactor: 1.5 }]) {
    const page = await open(browser, base, query, viewport);
    await ended(page, 'the end of ' + query, 60000);
    const p = await placed(page);
    const k = p.fitted.width / p.screen[0];
    const shot = path.join(scratch, `ratio-${viewport.deviceScaleFactor}.png`);
    await page.screenshot({ path: shot });
    const differ = differing(shot, want.png, p.fitted.left, p.fitted.top, k);
    check(Number.isInteger(k) && k >= 1 && p.drawn !== null && p.drawn[0] === p.fitted.width && p.drawn[1] === p.fitted.height &&
          p.at[0] === p.fitted.left && p.at[1] === p.fitted.top &&
          differ === '0' && await canvasShows(page, want.png),
          `${viewport.width}x${viewport.height}@${viewport.deviceScaleFactor}: the canvas is drawn ${p.drawn} ` +
          `device pixels, the native screen at x${k}, ${differ} device pixels differing`);
    await page.close();
  }
  // Smaller than the screen: scaled down to fit, its aspect kept, nothing cut.
  for (const [viewport, q] of [[{ width: 500, height: 400, deviceScaleFactor: 1 }, query],
                               [{ width: 1400, height: 900, deviceScaleFactor: 1 }, '?size=1920x1080&clock=1000:2000&turns=1&rate=max']]) {
    const page = await open(browser, base, q, viewport);
    await until(page, () => window.fracshowPage.framedAt, 'a framed picture', 30000);
    const p = await placed(page);
    const inside = p.rect[0] >= 0 && p.rect[1] >= 0 && p.rect[2] <= p.stage[0] + 0.01 && p.rect[3] <= p.stage[1] + 0.01;
    const aspect = Math.abs(p.fitted.width / p.fitted.height - p.screen[0] / p.screen[1]) < 2 / p.fitted.height;
    check(inside && aspect && p.drawn !== null && p.drawn[0] === p.fitted.width && p.fitted.width < p.screen[0] &&
          (p.fitted.width === p.stage[0] || p.fitted.height === p.stage[1]),
          `a ${p.screen.join('x')} screen on a ${p.stage.join('x')} stage is scaled down to ${p.drawn}, ` +
          'whole, its aspect kept');
    if (viewport.width === 500) await page.screenshot({ path: path.join(scratch, 'small-window.png') });
    await page.close();
  }
}

// The accessibility tree's nodes of role, with their names.
async function named(page, role) {
  const out = [];
  const walk = (n) => {
    if (n.role === role) out.push(n.name || '');
    for (const c of n.children || []) walk(c);
  };
  walk(await page.accessibility.snapshot({ interestingOnly: false }));
  return out;
}

async function keyboardAndReaders(browser, base) {
  const page = await open(browser, base, '');
  await until(page, () => window.fracshowPage.framedAt, 'a framed picture');
  const focused = [];
  for (const keys of [['Tab'], ['Tab'], ['Shift', 'Tab']]) {
    for (const k of keys) await page.keyboard.down(k);
    for (const k of [...keys].reverse()) await page.keyboard.up(k);
    focused.push(await page.evaluate(() => ({ id: document.activeElement.id, outline: getComputedStyle(document.activeElement).outlineStyle,
                                              state: window.fracshowPage.state, queued: window.Module.fracshowCanvas.keys.length })));
  }
  check(focused.every((f) => f.id !== '' && f.state === 'running' && f.queued === 0 && f.outline !== 'none') &&
        focused[0].id === focused[2].id && focused[0].id !== focused[1].id,
        `Tab and Shift+Tab move the visible focus (${focused.map((f) => f.id).join(', ')}), the show running`);
  const name = await page.evaluate(() => window.fracshowPage.name);
  const images = await named(page, 'image');
  check(images.includes(`the picture ${name}`), `the canvas is an image named after its picture: "${images.join('", "')}"`);
  const live = await page.$eval('#messages', (e) => e.getAttribute('role') === 'status' && e.contains(document.getElementById('status')) &&
                                                     e.contains(document.getElementById('notice')));
  check(live && (await named(page, 'status')).length === 1, 'the status and the notices are a live region');
  let found = await accessibilityFindings(page);
  check(found.length === 0, `the running show: no serious or critical accessibility finding ${found.join('; ')}`);
  await page.keyboard.press('x');
  await ended(page, 'the end of the show');
  await until(page, () => window.fracshowPage.wakeLock === 'released', 'the wake lock let go at the end');
  check(true, 'the show ended, the page lets the wake lock go');
  found = await accessibilityFindings(page);
  check(found.length === 0, `the ended show: none ${found.join('; ')}`);
  await page.close();

  // In the viewer Tab reaches its buttons, and Enter presses one.
  const list = [`${first}-01005`, `${second}-01015`];
  const viewer = await open(browser, base, `?browse&picture=${list.join(',')}&rate=max&stay=60`);
  await title(viewer, `${list[0]} (1 of 2) - fracshow`);
  let reached = '';
  for (let i = 0; i < 8 && reached !== 'next'; i++) {
    await viewer.keyboard.press('Tab');
    reached = await viewer.evaluate(() => document.activeElement.id);
  }
  await viewer.keyboard.press('Enter');
  await title(viewer, `${list[1]} (2 of 2) - fracshow`);
  check(reached === 'next' && await viewer.evaluate(() => window.fracshowPage.state) === 'running',
        'browsing, Tab reaches the Next button and Enter on it shows the next picture');
  const label = await viewer.$eval('#screen', (c) => c.getAttribute('aria-label'));
  check(label === `the picture ${list[1]}, 2 of 2`, `the canvas's name says its place: "${label}"`);
  found = await accessibilityFindings(viewer);
  check(found.length === 0, `the viewer: no serious or critical accessibility finding ${found.join('; ')}`);
  await viewer.close();

  const refused = await open(browser, base, '?colour=red', phone);
  await until(refused, () => window.fracshowPage.state === 'refused', 'the refusal');
  found = await accessibilityFindings(refused);
  check(found.length === 0, `a refused link on a phone: none ${found.join('; ')}`);
  await refused.close();
}

async function links(browser, base) {
  // Control characters in a value, refused as a newline is; nothing runs.
  for (const query of ['?clock=1000:2000%00&turns=1&rate=max', `?show=${first}%00zzz`, '?turns=1%0A--rate=max',
                       '?rate=max%09', '?picture=%7F', `?show=${first}&show=${second}%1B`]) {
    const page = await open(browser, base, query);
    await until(page, () => window.fracshowPage.state !== 'loading', 'the page for ' + query);
    const seen = await page.evaluate(() => ({ state: window.fracshowPage.state, notice: window.fracshowPage.notice,
                                               lines: window.fracshowPage.lines.length }));
    check(seen.state === 'refused' && /^'[a-z-]+' has a control character in its value$/.test(seen.notice) && seen.lines === 0,
          `${query}: refused with "${seen.notice}"`);
    await page.close();
  }
  // Tracking parameters are ignored: the link runs as without them.
  const want = nativeRun(native, ['--clock', '1000:2000', '--turns', '1'], 'tracked.png');
  const tracked = await open(browser, base, '?utm_source=news&clock=1000:2000&fbclid=IwAR0x&turns=1&gclid=Cj0&rate=max&utm_campaign=a%00b&msclkid=7');
  await ended(tracked, 'the end of the tracked link', 60000);
  check(await pageLines(tracked) === want.lines && await canvasShows(tracked, want.png),
        'utm_*, fbclid, gclid and msclkid are ignored: the link draws the native --clock 1000:2000 --turns 1');
  await tracked.close();

  // The picture's link draws what the page showed: its show, size and density.
  const shown = await open(browser, base, `?show=${third}&size=320x200&density=2&clock=7:3000&turns=1&rate=max`);
  await ended(shown, 'the end of the show', 60000);
  const href = await shown.$eval('#link', (e) => e.getAttribute('href'));
  const picture = new RegExp(`^\\?picture=(${third}-\\d{5})&size=320x200&density=2$`).exec(href);
  check(picture !== null, `the picture's link names its show's picture, size and density: ${href}`);
  if (picture) {
    const again = await open(browser, base, href + '&rate=max');
    await until(again, () => window.fracshowPage.lines.length === 2, 'the linked picture', 60000);
    const drawn = nativeRun(native, ['--picture', picture[1], '--size', '320x200', '--density', '2'], 'shown-link.png');
    check(await canvasShows(again, drawn.png),
          `opened, the link draws the native --picture ${picture[1]} --size 320x200 --density 2`);
    await again.close();
  }
  await shown.close();

  // Without JavaScript: the page's message, on the screen.
  const bare = await newPage(browser);
  await bare.setJavaScriptEnabled(false);
  await bare.goto(base + '/');
  const message = await bare.evaluate(() => {
    const p = document.getElementById('nojs');
    const r = p.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + 5, r.top + 5);
    return { text: p.textContent, seen: r.width > 0 && r.bottom <= innerHeight && (hit === p || p.contains(hit)),
             loading: document.getElementById('status').getClientRects().length > 0 };
  });
  check(message.seen && !message.loading && /JavaScript/.test(message.text),
        `without JavaScript the page says "${message.text}", and no "Loading…"`);
  await bare.close();
}

async function hidden(browser, base) {
  const clock = '1000:2000', keyAfter = '35000';
  const want = nativeRun(native, ['--clock', clock, '--key-after', keyAfter], 'hidden.png');
  const page = await open(browser, base, `?clock=${clock}&key-after=${keyAfter}`);
  await until(page, () => window.fracshowPage.framedAt, 'a framed picture');
  const lock = await until(page, () => window.fracshowPage.wakeLock !== 'none' && window.fracshowPage.wakeLock, 'the wake lock');
  check(lock === 'held', `while the show runs, the page holds a screen wake lock (${lock})`);
  // Another tab in front hides this one.
  const other = await newPage(browser);
  await until(page, () => window.fracshowPage.held > 0, 'the program held in the hidden tab');
  const at = await page.evaluate(() => ({ puts: window.fracshowPage.puts, lines: window.fracshowPage.lines.length, now: performance.now(),
                                          state: document.visibilityState, lock: window.fracshowPage.wakeLock }));
  // A second of the tab's timers later (20 frames at the page's pace).
  await until(page, (t) => performance.now() > t + 1000, 'a second hidden', 5000, at.now);
  const later = await page.evaluate(() => ({ puts: window.fracshowPage.puts, lines: window.fracshowPage.lines.length,
                                             held: window.fracshowPage.held }));
  check(at.state === 'hidden' && later.puts === at.puts && later.lines === at.lines && later.held === 1 && at.lock === 'released',
        `hidden, the page draws nothing (${at.puts} boxes before, none since) and lets the wake lock go`);
  await other.close();
  await page.bringToFront();
  const relock = await until(page, () => window.fracshowPage.state !== 'running' || window.fracshowPage.wakeLock === 'held',
                             'the wake lock again');
  check(relock === true && await page.evaluate(() => window.fracshowPage.wakeLock) === 'held',
        'shown again, the page takes the wake lock again');
  await ended(page, 'the end of the show shown again', 60000);
  check(await pageLines(page) === want.lines && await canvasShows(page, want.png),
        'shown again, it draws on from where it was: the native -v lines and the native last screen');
  await page.close();

  // Under the real clock the show's seconds stand still while the tab is
  // hidden: shown again, the picture goes on with the rest of its time.
  const real = await open(browser, base, '');
  await until(real, () => window.fracshowPage.framedAt, 'a framed picture');
  const cover = await newPage(browser);
  await until(real, () => window.fracshowPage.held > 0, 'the program held in the hidden tab');
  const before = await real.evaluate(() => ({ name: window.fracshowPage.name, turns: window.fracshowPage.lines.length }));
  const stood = await real.evaluate(() => ({ date: Date.now(), now: performance.now() }));
  await until(real, (t) => performance.now() > t + 2000, 'two seconds hidden', 5000, stood.now);
  const frozen = await real.evaluate((d) => Date.now() - d, stood.date);
  await cover.close();
  await real.bringToFront();
  await until(real, (n) => window.fracshowPage.puts > n, 'drawing again', 5000,
              await real.evaluate(() => window.fracshowPage.puts));
  const after = await real.evaluate(() => ({ name: window.fracshowPage.name, turns: window.fracshowPage.lines.length,
                                             state: window.fracshowPage.state }));
  check(frozen === 0 && after.name === before.name && after.turns === before.turns && after.state === 'running',
        `the real clock stands still while hidden (${frozen} ms in 2 s), and ${before.name} is drawn on when shown`);
  await real.close();
}

async function offline(browser) {
  const server = await serve(path.resolve(webDir));
  const base = `http://127.0.0.1:${server.address().port}`;
  const page = await open(browser, base, '');
  await until(page, () => window.fracshowPage.framedAt, 'a framed picture');
  await until(page, () => navigator.serviceWorker.controller !== null, 'the service worker', 20000);
  const cdp = await page.createCDPSession();
  const manifest = JSON.parse((await cdp.send('Page.getAppManifest')).data || '{}');
  const errors = (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors;
  check(manifest.display === 'fullscreen' && manifest.icons.some((i) => i.sizes === '512x512') && errors.length === 0,
        `the page installs as an app: display ${manifest.display}, ${manifest.icons.length} icons, ` +
        `${errors.length} installability errors ${errors.map((e) => e.errorId).join(', ')}`);
  await page.close();
  // Its server gone, the page runs from the service worker's copies.
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
  const name = `${first}-01005`;
  const want = nativeRun(native, ['--picture', name], 'offline.png');
  const again = await newPage(browser);
  await again.goto(`${base}/?picture=${name}&rate=max`);
  await until(again, () => window.fracshowPage.lines.length === 2, 'the picture offline', 30000);
  check(await canvasShows(again, want.png), `with its server gone the page draws ${name}, the native picture`);
  await again.close();
}

// GET path from the local server at port: status, headers and body.
function get(port, p, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: p, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

async function served(browser) {
  const server = spawn('python3', [path.join(__dirname, '..', '..', 'scripts', 'serve_page.py'), webDir, '0'],
                       { stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    const port = await new Promise((resolve, reject) => {
      let text = '';
      server.stdout.on('data', (d) => {
        text += d;
        const m = /127\.0\.0\.1:(\d+)\//.exec(text);
        if (m) resolve(Number(m[1]));
      });
      server.on('exit', () => reject(new Error('the server did not start')));
    });
    const index = await get(port, '/?picture=x', { 'Accept-Encoding': 'gzip, deflate' });
    const wasm = await get(port, '/fracshow.wasm', { 'Accept-Encoding': 'gzip' });
    const plain = await get(port, '/page.js');
    check(index.status === 200 && index.headers['content-encoding'] === 'gzip' &&
          zlib.gunzipSync(index.body).equals(fs.readFileSync(path.join(webDir, 'index.html'))) &&
          wasm.headers['content-encoding'] === 'gzip' && wasm.headers['content-type'] === 'application/wasm' &&
          wasm.body.length < fs.statSync(path.join(webDir, 'fracshow.wasm')).size &&
          zlib.gunzipSync(wasm.body).equals(fs.readFileSync(path.join(webDir, 'fracshow.wasm'))) &&
          plain.headers['content-encoding'] === undefined && plain.body.equals(fs.readFileSync(path.join(webDir, 'page.js'))),
          `make serve's server sends the page's files gzip-compressed to a browser that takes it (the .wasm ` +
          `${wasm.body.length} bytes), plain to one that does not`);
    check(/<\/fracshow\.wasm>; rel=preload; as=fetch;.* crossorigin/.test(index.headers.link || ''),
          `the page's answer preloads its module: ${index.headers.link}`);
    const others = [];
    for (const p of ['/CMakeCache.txt', '/node/fracshow.js', '/fracshow.wasm.js', '/../Makefile', '/%2e%2e/Makefile', '/index.html/']) {
      const r = await get(port, p);
      if (r.status !== 404) others.push(`${p}: ${r.status}`);
    }
    check(others.length === 0, `it serves nothing else of the build ${others.join(', ')}`);
    const page = await newPage(browser);
    await page.goto(`http://127.0.0.1:${port}/`);
    await until(page, () => window.fracshowPage.framedAt, 'a framed picture from make serve');
    check(true, 'the page served so frames its picture');
    await page.close();
  } finally {
    server.kill();
  }
}

runTests(webDir, [touch, scaling, keyboardAndReaders, links, hidden, offline, served]);
