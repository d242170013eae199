// The page's Save video in headless Chromium, served from localhost: the
// parameter video records the show from its start and saves NAME.webm when
// it ends; the button starts a recording and, pressed again, saves it; ffprobe
// reads each file as WebM of the canvas's size; video with a value is
// refused in one line, and nothing runs.
//
//   node page_video_test.js NATIVE_BINARY WEB_BUILD_DIR
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { scratch, check, showNames, until, open, downloaded, runTests } = require('./page_tools.js');

const [native, webDir] = process.argv.slice(2);
const shows = showNames(native);
const picture = `${shows[0]}-00071`;

// What ffprobe reads of the file: its container, codec, size and frames.
function probe(file) {
  const out = execFileSync('ffprobe', ['-v', 'error', '-count_frames', '-select_streams', 'v:0', '-show_entries',
    'format=format_name:stream=codec_name,width,height,nb_read_frames', '-of', 'default=noprint_wrappers=1', file],
  { encoding: 'utf8' });
  return Object.fromEntries(out.trim().split('\n').map((l) => l.split('=')));
}

function isCanvasVideo(info, width, height) {
  return /webm/.test(info.format_name) && /^vp[89]$/.test(info.codec_name) && Number(info.width) === width &&
         Number(info.height) === height && Number(info.nb_read_frames) > 1;
}

async function atStart(browser, base) {
  const page = await open(browser, base, `?picture=${picture}&size=320x200&rate=200000&stay=1&video`);
  await until(page, () => window.fracshowPage.state === 'ended', 'the end of the show');
  await until(page, () => window.fracshowPage.video, 'the recording saved');
  const bytes = await downloaded(`${picture}.webm`);
  check(bytes !== null, `video records the show from its start and saves ${picture}.webm when it ends`);
  if (bytes) {
    const info = probe(path.join(scratch, `${picture}.webm`));
    check(isCanvasVideo(info, 320, 200), `ffprobe reads it as WebM of the canvas: ${JSON.stringify(info)}`);
  }
  check(await page.evaluate(() => document.getElementById('video').textContent) === 'Save video',
        'the button offers a new recording after the end');
  await page.close();
}

async function button(browser, base) {
  fs.rmSync(path.join(scratch, `${picture}.webm`), { force: true });
  const page = await open(browser, base, `?picture=${picture}&size=200x150&rate=20000`);
  await until(page, () => window.fracshowPage.framedAt && !document.getElementById('video').disabled, 'a picture');
  await page.click('#video');
  check(await page.evaluate(() => document.getElementById('video').textContent) === 'Stop video',
        'Save video starts a recording, the button now stopping it');
  await until(page, () => new Promise((r) => setTimeout(() => r(true), 1500)), 'a second and a half of drawing');
  await page.click('#video');
  await until(page, () => window.fracshowPage.video, 'the recording saved');
  const bytes = await downloaded(`${picture}.webm`);
  check(bytes !== null && await page.evaluate(() => window.fracshowPage.state) === 'running',
        'pressed again, it saves the recording and the show goes on');
  if (bytes) check(isCanvasVideo(probe(path.join(scratch, `${picture}.webm`)), 200, 150), 'ffprobe reads it as WebM of the canvas');
  await page.close();
}

async function refused(browser, base) {
  const page = await open(browser, base, `?picture=${picture}&video=yes`);
  await until(page, () => window.fracshowPage.state !== 'loading', 'the page');
  const seen = await page.evaluate(() => ({ state: window.fracshowPage.state, notice: document.getElementById('notice').textContent }));
  check(seen.state === 'refused' && seen.notice === "'video' takes no value", `video=yes: refused with "${seen.notice}"`);
  await page.close();
}

runTests(webDir, [atStart, button, refused]);
