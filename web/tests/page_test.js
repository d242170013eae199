// The page in headless Chromium, served from localhost:
//   - it frames a picture, and a screenshot shows the border and at least five
//     colours; the title names the picture, and the bar links to it;
//   - a key ends the show, and the page says so and offers to start again;
//   - a deterministic URL gives the native program's -v lines, and its saved
//     PCX and PNG are the native program's screenshot (PCX byte for byte, PNG
//     pixel for pixel), as is the canvas once the show has ended;
//   - pictures by name are the native --picture's, saving works while one
//     stays, and keys go on to the next and end it;
//   - opened from a file, the page runs as well.
// The page's controls and its other parameters: page_controls_test.js.
//
//   node page_test.js NATIVE_BINARY WEB_BUILD_DIR
'use strict';
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { scratch, check, showNames, sleep, until, wentRound, newPage, open, downloaded, python_, canvasShows, runTests } = require('./page_tools.js');

const [native, webDir] = process.argv.slice(2);
const shows = showNames(native);

// Colours of a screenshot: how many, and whether the border's blue and red are among them.
function colours(file) {
  return JSON.parse(python_(`
import json, sys
from PIL import Image
c = {rgb for n, rgb in Image.open(sys.argv[1]).convert('RGB').getcolors(1 << 24)}
print(json.dumps({'count': len(c), 'border': (0, 0, 0xAA) in c and (0xAA, 0, 0) in c}))`, file));
}

async function framedPicture(browser, base) {
  const page = await open(browser, base, '');
  const framedAt = await until(page, () => window.fracshowPage.framedAt, 'a framed picture');
  check(framedAt > 0, `the page frames a picture (${framedAt.toFixed(0)} ms after the page load)`);
  // Screenshots until the picture shows five colours (a busy machine takes a while to draw them).
  const shot = path.join(scratch, 'page.png');
  let c;
  for (const end = Date.now() + 20000; ;) {
    await (await page.$('#screen')).screenshot({ path: shot });
    c = colours(shot);
    if ((c.border && c.count >= 5) || Date.now() > end) break;
    await sleep(100);
  }
  check(c.border && c.count >= 5 && c.count <= 16,
        `a screenshot of the canvas shows the border and at least five of the 16 colours (${c.count})`);
  const named = await page.evaluate(() => ({ title: document.title, text: document.getElementById('link').textContent,
                                             href: document.getElementById('link').getAttribute('href') }));
  check(new RegExp(`^fracshow: (${shows.join('|')})-\\d{5}$`).test(named.title) && named.title === 'fracshow: ' + named.text &&
        named.href === '?picture=' + named.text,
        `the title names the running picture, and the bar links to it: "${named.title}", ${named.href}`);

  // A modifier alone is no key; an extended key is one.
  await page.keyboard.press('Shift');
  await wentRound(page, 'the show going on after Shift');
  check(await page.evaluate(() => window.fracshowPage.state) === 'running', 'Shift alone does not end the show');
  await page.keyboard.press('ArrowLeft');
  await until(page, () => window.fracshowPage.state === 'ended', 'the end of the show', 2000);
  const status = await page.$eval('#status', (e) => e.textContent);
  const again = await page.$eval('#again', (e) => !e.hidden);
  check(/key ended/.test(status) && again, `a key ends the show; the page says "${status}" and offers to start again`);
  await page.click('#again');
  check(await until(page, () => window.fracshowPage.state === 'running', 'a new show') !== null, 'the show starts again');
  await page.keyboard.press('q');
  check(await until(page, () => window.fracshowPage.state === 'ended', 'the end of the new show', 2000),
        'a letter ends the new show');
  await page.close();
}

async function deterministic(browser, base) {
  const clock = '1000:2000', keyAfter = '35000';
  const args = ['--headless', '--clock', clock, '--key-after', keyAfter, '-v'];
  const nativeLines = spawnSync(native, [...args, '--screenshot', path.join(scratch, 'native.pcx')],
                                { encoding: 'utf8' }).stderr;
  execFileSync(native, [...args, '--screenshot', path.join(scratch, 'native.png')], { stdio: 'ignore' });

  const page = await open(browser, base, `?clock=${clock}&key-after=${keyAfter}`);
  await until(page, () => window.fracshowPage.state === 'ended', 'the end of the deterministic show', 30000);
  const lines = await page.evaluate(() => window.fracshowPage.lines.join('\n') + '\n');
  check(lines === nativeLines, 'the deterministic page gives the native -v lines');
  if (lines !== nativeLines) console.log(`native:\n${nativeLines}page:\n${lines}`);

  // The files are named after the last picture.
  const name = nativeLines.trim().split('\n').pop();
  await page.click('#pcx');
  const pcx = await downloaded(`${name}.pcx`);
  check(pcx !== null && pcx.equals(fs.readFileSync(path.join(scratch, 'native.pcx'))),
        `the saved PCX, ${name}.pcx, is the native screenshot, byte for byte`);
  await page.click('#png');
  const png = await downloaded(`${name}.png`);
  check(png !== null && png.equals(fs.readFileSync(path.join(scratch, 'native.png'))),
        `the saved PNG, ${name}.png, is the native screenshot, byte for byte`);
  check(await canvasShows(page, path.join(scratch, 'native.png')),
        'the canvas shows the native screenshot, pixel for pixel, once the show has ended');
  await page.close();

  const turns = await open(browser, base, `?clock=${clock}&turns=2`);
  await until(turns, () => window.fracshowPage.state === 'ended', 'the end after two turns', 30000);
  const status = await turns.$eval('#status', (e) => e.textContent);
  const count = await turns.evaluate(() => window.fracshowPage.lines.filter((l) => l.startsWith('turn ')).length);
  check(count === 2 && /after 2 turns/.test(status), `turns=2 ends the show after two turns: "${status}"`);
  await turns.close();
}

// A link to pictures by name shows those pictures: the native --picture's,
// at the window's pace (pictures of the table's first show: 100000
// iterations, 5 s).  Each stays until a key before the next; the screen
// saved while the first stays is the native picture.
async function picturesByName(browser, base) {
  const first = `${shows[0]}-01005`, second = `${shows[0]}-01000`;
  const nativeLines = spawnSync(native, ['--headless', '--picture', first, '-v', '--screenshot', path.join(scratch, 'picture.pcx')],
                                { encoding: 'utf8' }).stderr;
  const page = await open(browser, base, `?picture=${first},${second}`);
  await until(page, () => window.fracshowPage.lines.length === 2, 'the first picture', 30000);
  const lines = await page.evaluate(() => window.fracshowPage.lines.join('\n') + '\n');
  check(lines === nativeLines, `picture=${first},... gives the native -v lines for the first: "${lines.trim()}"`);
  check(await page.evaluate(() => document.title) === `fracshow: ${first}`, `the title names ${first} while it stays`);
  await page.click('#pcx');
  const pcx = await downloaded(`${first}.pcx`);
  check(pcx !== null && pcx.equals(fs.readFileSync(path.join(scratch, 'picture.pcx'))),
        `the PCX saved while ${first} stays is the native picture, byte for byte`);
  await page.keyboard.press('n'); // on to the second
  await until(page, (t) => document.title === t, 'the second picture', 20000, `fracshow: ${second}`);
  // Entered, and not ended by the first key still seen as waiting.
  const drawing = await page.evaluate(() => window.fracshowPage.state === 'running' && window.fracshowPage.lines.length === 2);
  await page.keyboard.press('n'); // which a key ends
  await until(page, () => window.fracshowPage.state === 'ended', 'the end of the pictures', 5000);
  const turns = await page.evaluate(() => window.fracshowPage.lines.filter((l) => l.startsWith('turn ')));
  check(drawing && turns.length === 2 && / -> 27 /.test(turns[1]), `a key goes on to the second picture and another ends it: ${turns[1]}`);
  await page.close();
}

async function fromFile(browser) {
  const page = await newPage(browser);
  await page.goto('file://' + path.resolve(webDir, 'index.html'));
  const framedAt = await until(page, () => window.fracshowPage.framedAt || window.fracshowPage.state === 'failed',
                               'a framed picture from a file');
  check(framedAt !== true, 'the page opened from a file (file://) frames its picture too');
  await page.close();
}

runTests(webDir, [framedPicture, deterministic, picturesByName, fromFile]);
