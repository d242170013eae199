// What the page's browser tests share: the checks and their tally, tabs that
// fail on any error of their page, downloads into a scratch folder, and the
// canvas compared with a native picture.
'use strict';
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serve, launch, close } = require('./browser.js');

const python = '/usr/bin/python3'; // Debian's, with python3-pil (scripts/install-deps test)
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fracshow-page-'));
let passed = 0, failed = 0;

function check(ok, what) {
  if (ok) {
    passed++;
    console.log('ok   ' + what);
  } else {
    failed++;
    console.log('FAIL ' + what);
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The show table's names, from the native build's fracshow_docs beside the
// program native.
const showNames = (native) =>
  execFileSync(path.join(path.dirname(native), 'fracshow_docs'), ['shows'], { encoding: 'utf8' }).trim().split('\n');

// The native program's headless run with args: its -v lines, and its last
// screen in a PNG file named name in the scratch folder.
function nativeRun(native, args, name) {
  const png = path.join(scratch, name);
  const run = spawnSync(native, ['--headless', ...args, '-v', '--screenshot', png], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`native ${args.join(' ')}: ${run.stderr}`);
  return { lines: run.stderr, png };
}

// Waits until test, evaluated in the page with arg, gives a true value.  A
// page whose script never returns to the browser fails it at the timeout too.
async function until(page, test, what, timeoutMs = 20000, arg = undefined) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    let timer;
    const late = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}: the page does not answer`)),
                         Math.max(0, end - Date.now()) + 1000);
    });
    const value = await Promise.race([page.evaluate(test, arg), late]).finally(() => clearTimeout(timer));
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(50);
  }
}

// Waits until the running program has copied three more boxes into the
// canvas from now: it has been round its loop, and polled its keys, since.
// Or until it runs no more, or the page is another one (reloaded): what the
// caller then checks sees that.
async function wentRound(page, what) {
  const before = await page.evaluate(() => window.fracshowPage.puts);
  await until(page, (n) => window.fracshowPage.state !== 'running' || window.fracshowPage.puts >= n, what, 20000,
              before + 3);
}

// A new tab.  An error on its page (a trap in the core among them) fails the
// test, whatever the page shows after it.
async function newPage(browser) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => check(false, 'no error on the page: ' + e.message));
  return page;
}

// The page at base with query, its downloads going to the scratch folder;
// viewport, when given, before it loads.
async function open(browser, base, query, viewport) {
  const page = await newPage(browser);
  if (viewport) await page.setViewport(viewport);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: scratch });
  await page.goto(base + '/' + query);
  return page;
}

// A finished download: Chromium may create the file empty before it writes
// the bytes into a .crdownload beside it and renames that over it.
async function downloaded(name) {
  const file = path.join(scratch, name);
  const done = () => fs.existsSync(file) && fs.statSync(file).size > 0 &&
                     !fs.readdirSync(scratch).some((f) => f.endsWith('.crdownload'));
  for (let i = 0; i < 200 && !done(); i++) await sleep(50);
  return done() ? fs.readFileSync(file) : null;
}

function python_(script, ...args) { return execFileSync(python, ['-c', script, ...args], { encoding: 'utf8' }).trim(); }

// Whether the page's canvas holds exactly the colours of the PNG file's pixels
// (a picture of another size never does).
async function canvasShows(page, png) {
  const rgba = path.join(scratch, 'canvas.rgba');
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const bytes = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { width: c.width, height: c.height, data: btoa(text) };
  });
  fs.writeFileSync(rgba, Buffer.from(canvas.data, 'base64'));
  return python_(`
import sys
from PIL import Image
i = Image.open(sys.argv[1]).convert('RGBA')
print(i.size == (int(sys.argv[3]), int(sys.argv[4])) and i.tobytes() == open(sys.argv[2], 'rb').read())`,
                 png, rgba, String(canvas.width), String(canvas.height)) === 'True';
}

// The findings of an automated accessibility check (axe-core) on the page as
// it stands that are serious or critical, each as "rule: where".
async function accessibilityFindings(page) {
  await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
  const found = await page.evaluate(async () => (await window.axe.run(document)).violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
  return found;
}

// Runs each test(browser, base) in turn against the page in webDir, with the
// tally at the end; the exit status says whether every check passed.  With
// FRACSHOW_KEEP set the scratch folder stays, with the screenshots the tests
// took (phone-browse.png, gallery-phone.png, ...), to look at.
async function runTests(webDir, tests) {
  const server = await serve(path.resolve(webDir));
  const base = `http://127.0.0.1:${server.address().port}`;
  const browser = await launch();
  try {
    for (const test of tests) await test(browser, base);
  } catch (e) {
    check(false, e.message);
  } finally {
    await close(browser);
    server.close();
    if (!process.env.FRACSHOW_KEEP) fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

module.exports = { scratch, check, sleep, showNames, nativeRun, until, wentRound, newPage, open, downloaded, python_, canvasShows, accessibilityFindings, runTests };
