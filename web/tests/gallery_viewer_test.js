// A gallery's contact sheet in headless Chromium, opened from the disk and
// over http:
//   - on a phone (375x667 at two device pixels to a CSS pixel) the page is
//     laid out at the phone's width, two pictures to a row, the thumbnails
//     drawn from enough pixels for the screen, the text readable;
//   - a tap, a click or Enter on a thumbnail opens the viewer on the page:
//     the picture large, its name, show, size, density, ink and command,
//     and a link to the live page, which draws the native picture; → and ←
//     (and a swipe) move to the page's other pictures, Esc closes it and the
//     focus goes back to the thumbnail;
//   - axe-core finds nothing serious or critical, the viewer open or not.
//
//   node gallery_viewer_test.js NATIVE_BINARY WEB_BUILD_DIR
'use strict';
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { serve } = require('./browser.js');
const { scratch, check, until, newPage, open, canvasShows, accessibilityFindings, runTests } = require('./page_tools.js');

const [native, webDir] = process.argv.slice(2);
const gallery = path.join(scratch, 'gallery');
const phone = { width: 375, height: 667, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

// The viewer as it stands: open or not, the place, and what it says.
const viewer = (page) => page.evaluate(() => {
  const v = document.getElementById('viewer');
  const text = (id) => document.getElementById('viewer-' + id).textContent;
  const picture = document.getElementById('viewer-picture');
  return { open: v.open, at: v.dataset.at === undefined ? -1 : Number(v.dataset.at), name: text('name'), show: text('show'),
           size: text('size'), density: text('density'), ink: text('ink'), command: text('command'),
           live: document.getElementById('viewer-live').href, width: picture.naturalWidth, src: picture.getAttribute('src'),
           focus: document.activeElement && document.activeElement.getAttribute('href') };
});
const at = (page, k) => until(page, (n) => document.getElementById('viewer').dataset.at === String(n), `the viewer at ${k}`, 10000, k);

// The thumbnails' links in page order: name and caption.
const thumbnails = (page) => page.$$eval('main figure', (fs) => fs.map((f) => ({
  name: f.querySelector('a').dataset.name, code: f.querySelector('code').textContent,
  caption: f.querySelector('figcaption').firstChild.textContent })));

async function phoneSheet(browser) {
  const page = await newPage(browser);
  await page.setViewport(phone);
  await page.goto('file://' + path.join(gallery, 'index.html'));
  await until(page, () => { const i = document.querySelector('main img'); return i.complete && i.naturalWidth > 0; }, 'the first thumbnail');
  const layout = await page.evaluate(() => {
    const figures = [...document.querySelectorAll('main figure')].map((f) => f.getBoundingClientRect());
    const img = document.querySelector('main img');
    return { width: document.documentElement.clientWidth, scroll: document.documentElement.scrollWidth,
             rows: figures.slice(0, 3).map((r) => Math.round(r.top)), columns: figures.slice(0, 2).map((r) => Math.round(r.width)),
             right: Math.max(...figures.map((r) => r.right)), src: img.currentSrc.replace(/^.*\//, ''), shown: img.getBoundingClientRect().width,
             font: parseFloat(getComputedStyle(document.querySelector('figcaption')).fontSize),
             code: parseFloat(getComputedStyle(document.querySelector('code')).fontSize) };
  });
  const name = (await thumbnails(page))[0].name;
  check(layout.width === 375 && layout.scroll === 375 && layout.right <= 375 && layout.rows[0] === layout.rows[1] &&
        layout.rows[2] > layout.rows[1] && layout.columns.every((w) => w > 150),
        `375x667@2: the page is 375 px wide, two pictures to a row (${layout.columns.join(' and ')} px wide)`);
  check(layout.src === `${name}.png` && layout.font >= 14 && layout.code >= 12,
        `each drawn from the picture (${layout.src}) for its ${layout.shown * 2} device pixels; text ${layout.font} px, commands ${layout.code} px`);
  await page.screenshot({ path: path.join(scratch, 'gallery-phone.png') });
  let found = await accessibilityFindings(page);
  check(found.length === 0, `the contact sheet on a phone: no serious or critical accessibility finding ${found.join('; ')}`);

  // A tap opens the viewer; a swipe moves in it.
  await page.tap('main figure a');
  await at(page, 0);
  let v = await viewer(page);
  check(v.open && v.name === name && v.src === `${name}.png`, `a tap on ${name} opens it in the viewer`);
  await until(page, () => document.getElementById('viewer-picture').naturalWidth > 0, 'the picture large');
  await page.screenshot({ path: path.join(scratch, 'gallery-phone-viewer.png') });
  found = await accessibilityFindings(page);
  check(found.length === 0, `the viewer open on a phone: none ${found.join('; ')}`);
  const frame = await page.$eval('#viewer-frame', (f) => { const r = f.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; });
  const swipe = async (dx) => {
    await page.touchscreen.touchStart(frame.x, frame.y);
    await page.touchscreen.touchMove(frame.x + dx / 2, frame.y);
    await page.touchscreen.touchMove(frame.x + dx, frame.y);
    await page.touchscreen.touchEnd();
  };
  await swipe(-120);
  await at(page, 1);
  await swipe(120);
  await at(page, 0);
  check(true, 'in the viewer a swipe to the left shows the next picture, one to the right the previous');
  await page.close();
}

async function desktopSheet(browser, base, protocolBase, what) {
  const page = await newPage(browser);
  await page.setViewport({ width: 1000, height: 800 });
  await page.goto(protocolBase + '/index.html');
  const shown = await thumbnails(page);
  await page.focus('main figure a');
  await page.keyboard.press('Enter');
  await at(page, 0);
  await until(page, () => document.getElementById('viewer-picture').naturalWidth > 0, 'the picture large');
  let v = await viewer(page);
  const [name, show] = [shown[0].name, shown[0].name.replace(/-\d+$/, '')];
  check(v.open && v.name === name && v.show === show && v.size === '640x480' && v.density === '1' && /^\d+\.\d %$/.test(v.ink) &&
        shown[0].caption.endsWith(v.ink) && v.command === shown[0].code && v.width === 640 &&
        v.live === `http://127.0.0.1:8000/?picture=${name}`,
        `${what}: Enter on ${name} opens the viewer: the picture large (${v.width} px), ${v.show}, ${v.size}, density ${v.density}, ` +
        `${v.ink}, "${v.command}", ${v.live}`);
  await page.keyboard.press('ArrowRight');
  await at(page, 1);
  v = await viewer(page);
  check(v.name === shown[1].name && v.command === shown[1].code, `→ shows the next picture, ${v.name}`);
  await page.keyboard.press('ArrowLeft');
  await at(page, 0);
  await page.keyboard.press('ArrowLeft');
  await at(page, 0);
  await page.keyboard.press('Escape');
  await until(page, () => !document.getElementById('viewer').open, 'the viewer closed');
  v = await viewer(page);
  check(v.focus === `${name}.png`, `← goes back, not before the first; Esc closes the viewer, the focus back on ${name}`);
  await page.click(`main figure:nth-child(3) a`);
  await at(page, 2);
  check((await viewer(page)).name === shown[2].name, 'a click opens a picture too');
  const found = await accessibilityFindings(page);
  check(found.length === 0, `${what}, the viewer open: no serious or critical accessibility finding ${found.join('; ')}`);
  await page.close();

  // The live page draws the picture.
  const live = await open(browser, base, new URL(v.live).search.replace(/^\?/, '?') + '&rate=max');
  await until(live, () => window.fracshowPage.lines.length === 2, 'the live picture', 30000);
  const png = path.join(scratch, 'live.png');
  execFileSync(native, ['--picture', name, '--headless', '--screenshot', png]);
  check(await canvasShows(live, png), `the viewer's live link draws the native ${name}`);
  await live.close();
}

async function sheets(browser, base) {
  const made = spawnSync(native, ['--gallery', gallery, '--pictures', '6', '--jobs', '2'], { encoding: 'utf8' });
  if (made.status !== 0) throw new Error('the gallery: ' + made.stderr);
  await phoneSheet(browser);
  await desktopSheet(browser, base, 'file://' + gallery, 'from the disk');
  const server = await serve(gallery);
  try {
    await desktopSheet(browser, base, `http://127.0.0.1:${server.address().port}`, 'over http');
  } finally {
    server.close();
  }
}

if (!fs.existsSync(native)) throw new Error('no program at ' + native);
runTests(webDir, [sheets]);
