// The page's controls in headless Chromium, served from localhost:
//   - the full-screen button, a double click on the canvas and Esc put the
//     stage in full screen and take it out, and the show goes on;
//   - the browser's own keys (F11, F5, combinations with Ctrl, Alt or Meta)
//     pass to the browser and leave the show running; a plain key ends it,
//     space too after a click on a button;
//   - size, show and rate change what the page draws: the canvas and the -v
//     lines are the native program's with the same options; rate=max without
//     an end still shows its pictures and hears a key; size=window is
//     the stage in device pixels (the whole screen, from the next picture
//     on, in full screen); a screen larger than the first memory
//     grows it, and the canvas and the saved files follow;
//   - browse is the window's viewer: its keys move between the pictures,
//     save one and switch full screen, and space holds the drawing and
//     draws on;
//   - a bad parameter shows its one-line message, and nothing runs.
//
//   node page_controls_test.js NATIVE_BINARY WEB_BUILD_DIR
'use strict';
const fs = require('fs');
const { scratch, check, showNames, sleep, until, wentRound, open, downloaded, canvasShows, runTests, nativeRun } = require('./page_tools.js');

const [native, webDir] = process.argv.slice(2);
const shows = showNames(native);
const [first, second, third] = shows;

const pageLines = (page) => page.evaluate(() => window.fracshowPage.lines.join('\n') + '\n');
const state = (page) => page.evaluate(() => window.fracshowPage.state);

async function fullScreen(browser, base) {
  const page = await open(browser, base, '');
  await until(page, () => window.fracshowPage.framedAt, 'a framed picture');
  const stageFills = () => page.evaluate(() => {
    const stage = document.getElementById('stage');
    return document.fullscreenElement === stage && stage.clientWidth === window.innerWidth &&
           stage.clientHeight === window.innerHeight;
  });
  const leaves = (how) => until(page, () => document.fullscreenElement === null, 'the end of full screen by ' + how, 5000);
  await page.click('#full');
  await until(page, () => document.fullscreenElement !== null, 'full screen by the button', 5000);
  check(await stageFills() && await state(page) === 'running', 'the button puts the stage alone in full screen, the show running');
  await page.click('#screen', { clickCount: 2 });
  await leaves('a double click');
  check(await state(page) === 'running', 'a double click on the canvas leaves full screen, the show running');
  await page.click('#screen', { clickCount: 2 });
  await until(page, () => document.fullscreenElement !== null, 'full screen by a double click', 5000);
  check(await stageFills() && await state(page) === 'running', 'another double click enters it again');
  await page.keyboard.press('Escape');
  await leaves('Esc');
  check(await state(page) === 'running', 'Esc leaves full screen and does not end the show');
  await page.keyboard.press('Escape');
  await until(page, () => window.fracshowPage.state === 'ended', 'the end of the show by Esc', 2000);
  check(true, 'out of full screen, Esc ends the show as any key does');
  await page.close();
}

async function browserKeys(browser, base) {
  const page = await open(browser, base, '');
  await until(page, () => window.fracshowPage.framedAt, 'a framed picture');
  await page.evaluate(() => { window.notReloaded = true; });
  for (const keys of [['F11'], ['F5'], ['Control', 'r'], ['Control', 'Shift', 'I'], ['Alt', 'd'], ['Meta', 'c'],
                      ['Control', 'ArrowRight']]) {
    for (const k of keys) await page.keyboard.down(k);
    for (const k of [...keys].reverse()) await page.keyboard.up(k);
    await wentRound(page, `the show going on after ${keys.join('+')}`);
    const after = await page.evaluate(() => ({ state: window.fracshowPage.state, queued: window.Module.fracshowCanvas.keys.length,
                                               same: window.notReloaded === true }));
    check(after.state === 'running' && after.queued === 0 && after.same,
          `${keys.join('+')} passes to the browser: the show goes on`);
  }
  await page.keyboard.press('x');
  await until(page, () => window.fracshowPage.state === 'ended', 'the end of the show by a plain key', 2000);
  check(true, 'a plain key (x) still ends the show');
  await page.close();
  // Space after a click on a button is the show's key, not the button's again.
  const clicked = await open(browser, base, '');
  await until(clicked, () => window.fracshowPage.framedAt, 'a framed picture');
  await clicked.click('#pcx');
  await clicked.keyboard.press(' ');
  await until(clicked, () => window.fracshowPage.state === 'ended', 'the end of the show by space after Save PCX', 2000);
  check(true, 'after a click on Save PCX, space ends the show');
  await clicked.close();
}

// size=WxH, show and rate=max against the native program with the same
// clock: the same -v lines and the same last screen.
async function drawnAsNative(browser, base) {
  const cases = [
    { query: 'size=320x200&clock=1000:2000&turns=1', args: ['--size', '320x200', '--clock', '1000:2000', '--turns', '1'] },
    { query: 'size=97x1000&clock=7:3000&turns=2&rate=max', args: ['--size', '97x1000', '--clock', '7:3000', '--turns', '2'] },
    { query: `show=${third}&show=${second}&clock=7:3000&turns=3&rate=max`,
      args: ['--show', third, '--show', second, '--clock', '7:3000', '--turns', '3'] },
    { query: 'density=3&clock=1000:100000000&turns=2&rate=max', args: ['--density', '3', '--clock', '1000:100000000', '--turns', '2'] },
  ];
  for (const [i, c] of cases.entries()) {
    const want = nativeRun(native, c.args, `native-${i}.png`);
    const page = await open(browser, base, '?' + c.query);
    await until(page, () => window.fracshowPage.state === 'ended', 'the end of ' + c.query, 60000);
    const lines = await pageLines(page);
    check(lines === want.lines && await canvasShows(page, want.png),
          `${c.query}: the -v lines and the canvas are those of the native ${c.args.join(' ')}`);
    if (lines !== want.lines) console.log(`native:\n${want.lines}page:\n${lines}`);
    if (c.query.startsWith('show=')) {
      const ran = want.lines.split('\n').filter((l) => l.startsWith('turn ')).map((l) => l.split(' ')[4]);
      check(ran.length === 3 && ran.every((s) => s === third || s === second) && ran.includes(third) && ran.includes(second),
            `show=${third}&show=${second} runs those shows only, both of them: ${ran.join(', ')}`);
    }
    await page.close();
  }
}

// rate=max draws a picture unpaced; rate=2000 has drawn a fraction of the
// same picture (100000 iterations) by then.
async function rate(browser, base) {
  const name = `${first}-01005`;
  const want = nativeRun(native, ['--picture', name], 'rate.png');
  const slow = await open(browser, base, `?picture=${name}&rate=2000`);
  const fast = await open(browser, base, `?picture=${name}&rate=max`);
  await until(fast, () => window.fracshowPage.lines.length === 2, 'the unpaced picture', 30000);
  check(await pageLines(fast) === want.lines && await canvasShows(fast, want.png),
        'rate=max: the picture is the native one, drawn unpaced');
  const drawn = await slow.evaluate(() => window.fracshowPage.lines.length);
  check(drawn === 0 && !await canvasShows(slow, want.png), 'rate=2000: the same picture is still being drawn by then');
  await slow.close();
  await fast.close();
  // Unpaced without an end, the show still gives the page its turn at each
  // present: the canvas shows the picture and a key ends it.
  const endless = await open(browser, base, '?rate=max');
  await until(endless, () => window.fracshowPage.framedAt !== null, 'a framed picture of the endless unpaced show', 10000);
  await endless.keyboard.press('x');
  await until(endless, () => window.fracshowPage.state === 'ended', 'the end of the unpaced show by a key', 5000);
  check(true, 'rate=max without turns: the canvas shows the show and a key ends it');
  await endless.close();
}

// size=window: the stage in device pixels, drawn pixel for pixel.
async function windowSize(browser, base) {
  const page = await open(browser, base, '?size=window&clock=1000:2000&turns=1&rate=max',
                          { width: 700, height: 500, deviceScaleFactor: 2 });
  await until(page, () => window.fracshowPage.state === 'ended', 'the end of size=window', 60000);
  const got = await page.evaluate(() => {
    const stage = document.getElementById('stage'), c = document.getElementById('screen');
    return { stage: [stage.clientWidth, stage.clientHeight], canvas: [c.width, c.height],
             css: [c.getBoundingClientRect().width, c.getBoundingClientRect().height] };
  });
  const [w, h] = got.canvas;
  const want = nativeRun(native, ['--size', `${w}x${h}`, '--clock', '1000:2000', '--turns', '1'], 'window.png');
  // The link names the picture's size and its density, the size's own
  // (the screen's area over 640x480, rounded), and draws it again anywhere:
  // in a page of another size, the canvas of the native command it stands for.
  const link = await page.$eval('#link', (e) => e.getAttribute('href'));
  const k = Math.max(1, Math.floor((w * h + 640 * 480 / 2) / (640 * 480)));
  const linked = new RegExp(`^\\?picture=([a-z_]+-\\d{5})&size=${w}x${h}${k > 1 ? `&density=${k}` : ''}$`).exec(link);
  check(linked !== null, `the link to the picture names its size and density: ${link}`);
  if (linked) {
    const again = await open(browser, base, link + '&rate=max');
    await until(again, () => window.fracshowPage.lines.length === 2, 'the linked picture', 60000);
    const named = nativeRun(native, ['--picture', linked[1], '--size', `${w}x${h}`, '--density', String(k)], 'linked.png');
    check(await canvasShows(again, named.png), `the link, opened in another window, draws the native ${linked[1]} at ${w}x${h}, density ${k}`);
    await again.close();
  }
  check(w === got.stage[0] * 2 && h === got.stage[1] * 2 && Math.abs(got.css[0] - w / 2) < 0.01 &&
        Math.abs(got.css[1] - h / 2) < 0.01 && await canvasShows(page, want.png),
        `size=window at two device pixels to a CSS pixel: a ${w}x${h} canvas on the ${got.stage.join('x')} stage, ` +
        `the native --size ${w}x${h}`);
  await page.close();

  // Full screen gives the stage the whole viewport: the next picture takes it.
  const pictures = await open(browser, base, `?size=window&picture=${first}-01005,${first}-01000&rate=max`,
                              { width: 700, height: 500, deviceScaleFactor: 2 });
  await until(pictures, () => window.fracshowPage.lines.length === 2, 'the first picture at size=window', 30000);
  const before = await pictures.evaluate(() => document.getElementById('screen').width + 'x' + document.getElementById('screen').height);
  await pictures.click('#full');
  await until(pictures, () => document.fullscreenElement !== null, 'full screen', 5000);
  await pictures.keyboard.press('n');
  await until(pictures, () => window.fracshowPage.state === 'ended', 'the second picture at size=window', 30000);
  const after = await pictures.evaluate(() => [document.getElementById('screen').width, document.getElementById('screen').height,
                                               window.innerWidth * 2, window.innerHeight * 2]);
  check(before === `${w}x${h}` && after[0] === after[2] && after[1] === after[3],
        `size=window in full screen: the next picture is ${after[0]}x${after[1]}, the whole screen (was ${before})`);
  await pictures.close();
}

// A screen larger than the first 16 MB of memory: the memory grows, and the
// canvas and the saved files follow it.  Saving a PNG builds the file in
// memory while the first picture stays, and the second is drawn after that.
async function grownMemory(browser, base) {
  const size = '2400x1800', one = `${second}-01015`, two = `${first}-01000`;
  const wantFirst = nativeRun(native, ['--size', size, '--picture', one], 'big-first.png');
  const wantBoth = nativeRun(native, ['--size', size, '--picture', `${one},${two}`], 'big-both.png');
  const page = await open(browser, base, `?size=${size}&picture=${one},${two}&rate=max`);
  await until(page, () => window.fracshowPage.lines.length === 2, 'the first large picture', 60000);
  const bytes = await page.evaluate(() => window.Module.HEAPU8.length);
  await page.click('#png');
  const png = await downloaded(`${one}.png`);
  check(png !== null && png.equals(fs.readFileSync(wantFirst.png)),
        `the ${size} screen (memory grown to ${bytes >> 20} MB): its saved PNG is the native one, byte for byte`);
  await page.keyboard.press('n');
  await until(page, () => window.fracshowPage.state === 'ended', 'the second large picture', 60000);
  const grown = await page.evaluate(() => window.Module.HEAPU8.length);
  check(bytes > 16 << 20 && await pageLines(page) === wantBoth.lines && await canvasShows(page, wantBoth.png),
        `then the second picture on the canvas is the native one (memory ${grown >> 20} MB)`);
  await page.close();
}

// browse: the window's viewer on the page.  The keys move between the
// pictures by name (the title names the place), s downloads the screen as
// NAME.png, f switches full screen, q ends it.
async function browse(browser, base) {
  const list = [`${first}-01005`, `${second}-01015`, `${third}-00042`];
  const want = nativeRun(native, ['--picture', list[0]], 'browse-first.png');
  const page = await open(browser, base, `?browse&picture=${list.join(',')}&rate=max&stay=60`);
  const title = (text) => until(page, (t) => document.title === t, `the title "${text}"`, 30000, text);
  const turns = (n) => until(page, (k) => window.fracshowPage.lines.filter((l) => l.startsWith('turn ')).length === k,
                             `${n} pictures drawn`, 30000, n);
  await title(`${list[0]} (1 of 3) - fracshow`);
  await turns(1);
  check(await pageLines(page) === want.lines && await canvasShows(page, want.png),
        `browse&picture=...: the first picture is the native ${list[0]}, "${list[0]} (1 of 3) - fracshow"`);
  await page.keyboard.press('ArrowRight');
  await title(`${list[1]} (2 of 3) - fracshow`);
  await turns(2);
  await page.keyboard.press('ArrowLeft');
  await title(`${list[0]} (1 of 3) - fracshow`);
  await turns(3);
  check(await canvasShows(page, want.png) && await state(page) === 'running',
        '→ goes on to the second picture and ← back to the first, drawn again as it was');
  await page.keyboard.press('s');
  const png = await downloaded(`${list[0]}.png`);
  check(png !== null && png.equals(fs.readFileSync(want.png)), `s downloads ${list[0]}.png, the native picture byte for byte`);
  await page.keyboard.press('f');
  await until(page, () => document.fullscreenElement !== null, 'full screen by f', 5000);
  await page.keyboard.press('f');
  await until(page, () => document.fullscreenElement === null, 'the end of full screen by f', 5000);
  check(await state(page) === 'running', 'f puts the stage in full screen and takes it out, the viewer running');
  await page.keyboard.press('q');
  await until(page, () => window.fracshowPage.state === 'ended', 'the end of the viewer by q', 5000);
  check(true, 'q ends the viewer');
  await page.close();
}

// browse's space: a hold keeps the canvas as it is while the picture is
// being drawn, and space again draws on from there to the very picture, its
// -v line counting it once; the viewer's keys work on after it.  100000
// iterations at 40000 a second: 2.5 s to draw.
async function browsePause(browser, base) {
  const list = [`${first}-01005`, `${second}-01015`];
  const want = nativeRun(native, ['--picture', list[0]], 'pause-first.png');
  const page = await open(browser, base, `?browse&picture=${list.join(',')}&rate=40000&stay=60`);
  await until(page, () => window.fracshowPage.framedAt !== null, 'the first picture framed', 30000);
  // The canvas's lit pixels, one character each.
  const lit = () => page.evaluate(() => {
    const c = document.getElementById('screen');
    const bytes = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let mask = '';
    for (let i = 0; i < bytes.length; i += 4) mask += bytes[i] | bytes[i + 1] | bytes[i + 2] ? '1' : '0';
    return mask;
  });
  const count = (mask) => mask.split('1').length - 1;
  // Space once some of the picture shows (the frame alone lights some 4500 pixels).
  const deadline = Date.now() + 20000;
  while (count(await lit()) <= 8000 && Date.now() < deadline) await sleep(50);
  await page.keyboard.press(' ');
  // Drawing, the canvas changes at every present: two looks 0.6 s apart
  // that are the same show it held (a busy machine may take a moment to
  // see the key: looked again until the deadline).
  let held, still;
  do {
    held = await lit();
    await sleep(600);
    still = await lit();
  } while (held !== still && Date.now() < deadline);
  check(held === still && count(held) > 0 && !await canvasShows(page, want.png) && await state(page) === 'running',
        `space holds ${list[0]} midway: the canvas stays as it is (${count(held)} pixels lit)`);
  await page.keyboard.press(' ');
  let resumed = held;
  while (resumed === held && Date.now() < deadline + 20000) {
    await sleep(50);
    resumed = await lit();
  }
  const lost = [...held].filter((c, i) => c === '1' && resumed[i] === '0').length;
  check(lost === 0 && count(resumed) > count(held),
        `space again draws on from the held canvas (${count(held)} pixels lit, then ${count(resumed)}, ${lost} gone dark)`);
  await until(page, () => window.fracshowPage.lines.some((l) => l.startsWith('turn ')), 'the first picture drawn', 30000);
  check(await pageLines(page) === want.lines && await canvasShows(page, want.png),
        'then the picture drawn whole is the native one, its -v line counting it once');
  await page.keyboard.press('ArrowRight');
  await until(page, (t) => document.title === t, 'the second picture', 10000, `${list[1]} (2 of 2) - fracshow`);
  await page.keyboard.press('ArrowLeft');
  await until(page, (t) => document.title === t, 'the first picture again', 10000, `${list[0]} (1 of 2) - fracshow`);
  await page.keyboard.press('q');
  await until(page, () => window.fracshowPage.state === 'ended', 'the end of the viewer by q', 5000);
  check(true, 'after the hold → and ← move between the pictures and q ends the viewer');
  await page.close();
}

// Each refused link: the message on the page, in the parameters' terms.
async function refused(browser, base) {
  const cases = [
    ['?clock=banana', /^clock: /],
    ['?key-after=-3', /^key-after: .*got '-3'$/],
    ['?turns=0', /^turns: /],
    ['?colour=red', /^unknown parameter 'colour'$/],
    ['?turns=2&turns=3', /^'turns' given twice$/],
    ['?clock=', /^'clock' needs a value$/],
    ['?rate=fast', /^rate: expected a whole number from 1 to 10\^9, or max, got 'fast'$/],
    ['?rate=0', /^rate: .*got '0'$/],
    ['?show=mandel', /^show: expected .*, got 'mandel'$/],
    [`?show=${first}&show=mandel`, /^show: .*got 'mandel'$/],
    ['?size=0x10', /^size: expected WxH, each from 1 to 8192, or window, got '0x10'$/],
    ['?size=8193x100', /^size: .*got '8193x100'$/],
    ['?size=big', /^size: .*got 'big'$/],
    [`?show=${first}&picture=${first}-01005`, /^show has no effect with picture$/],
    ['?picture=nothing-1', /^picture: /],
    ['?browse=yes', /^'browse' takes no value$/],
    ['?stay=3', /^stay needs picture or browse$/],
    ['?browse&stay=-1', /^stay: .*got '-1'$/],
    ['?density=0', /^density: .*got '0'$/],
  ];
  for (const [query, message] of cases) {
    const page = await open(browser, base, query);
    // Refused by the page, nothing starts; by the program, its run has
    // returned: either way the state is final once it is neither loading
    // nor running (a run that went on would not get there: a time-out).
    await until(page, () => !['loading', 'running'].includes(window.fracshowPage.state), 'the page for ' + query);
    const seen = await page.evaluate(() => ({
      state: window.fracshowPage.state, framed: window.fracshowPage.framedAt, lines: window.fracshowPage.lines.length,
      notice: document.getElementById('notice').textContent, rows: document.getElementById('notice').getClientRects().length,
      offer: !document.getElementById('default').hidden,
    }));
    check(seen.state === 'refused' && message.test(seen.notice) && seen.rows === 1 && seen.framed === null &&
          seen.lines === 0 && seen.offer,
          `${query}: refused with "${seen.notice}"; nothing runs`);
    await page.close();
  }
}

runTests(webDir, [fullScreen, browserKeys, drawnAsNative, rate, windowSize, grownMemory, browse, browsePause, refused]);
