// Measures the page against the native window, side by side, at the default
// pace: the CPU of Chromium's renderer (and its other processes) and of the
// native program and its X server under Xvfb, from /proc over the same
// seconds; the page's load to its first framed picture; the .wasm's size.
//
//   node web/measure.js NATIVE_BINARY WEB_BUILD_DIR [SECONDS]
// (needs Xvfb, Chromium and web/node_modules: scripts/install-deps web and test)
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { serve, launch, close } = require('./tests/browser.js');

const [native, webDir, secondsArg] = process.argv.slice(2);
const seconds = Number(secondsArg || 30);
const ticks = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// utime + stime of a process, in clock ticks; 0 once it is gone.
function cpu(pid) {
  try {
    const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}

function children(pid) {
  const out = [];
  for (const p of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
      if (Number(stat[1]) === pid) out.push(Number(p), ...children(Number(p)));
    } catch { /* gone */ }
  }
  return out;
}

function role(pid) {
  try {
    const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
    const m = cmd.match(/--type=([a-z-]+)/);
    return m ? m[1] : 'browser';
  } catch {
    return '?';
  }
}

(async () => {
  // The native window, 1280 x 960 (factor 2) on a 1400 x 1100 Xvfb screen.
  const display = ':' + (90 + (process.pid % 9));
  const xvfb = spawn('Xvfb', [display, '-screen', '0', '1400x1100x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
  await sleep(1000);
  const program = spawn(native, [], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });

  // The page at the same factor, in a window of the same size.
  const server = await serve(path.resolve(webDir));
  const browser = await launch();
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  const framedAt = await page.waitForFunction(() => window.fracshowPage.framedAt, { timeout: 20000 })
    .then((h) => h.jsonValue());
  const factor = await page.$eval('#screen', (c) => c.getBoundingClientRect().width * devicePixelRatio / c.width);
  await sleep(3000);
  // Smoothness: the page's tasks of 50 ms or more (none expected: a slice of
  // work between two pauses takes a few milliseconds).
  await page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((e) => e.duration)))
      .observe({ type: 'longtask' });
  });

  const processes = { native: program.pid, xvfb: xvfb.pid };
  for (const p of [browser.process().pid, ...children(browser.process().pid)]) processes[`chromium ${role(p)} ${p}`] = p;
  const before = Object.fromEntries(Object.entries(processes).map(([k, p]) => [k, cpu(p)]));
  const t0 = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const elapsed = Number(process.hrtime.bigint() - t0) / 1e9;
  const usage = Object.entries(processes).map(([k, p]) => [k, (cpu(p) - before[k]) / ticks / elapsed * 100]);
  const longTasks = await page.evaluate(() => window.longTasks);

  await close(browser);
  server.close();
  program.kill();
  xvfb.kill();

  console.log(`over ${elapsed.toFixed(1)} s at the default pace, % of one core:`);
  for (const [k, v] of usage) console.log(`  ${k.padEnd(32)} ${v.toFixed(1)}`);
  console.log(`page: scale factor ${factor}, load to the first framed picture ${framedAt.toFixed(0)} ms, ` +
              `${longTasks.length} tasks of 50 ms or more${longTasks.length ? ' (longest ' + Math.max(...longTasks).toFixed(0) + ' ms)' : ''}`);
  console.log(`fracshow.wasm: ${fs.statSync(path.join(webDir, 'fracshow.wasm')).size} bytes`);
})();
