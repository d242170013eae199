// Measures the page against the native window, side by side, at the default
// pace: the CPU of Chromium's renderer (its main thread apart) and its other
// processes, and of the native program and its X server under Xvfb, from
// /proc over the same seconds; the page's load to its first framed picture;
// the .wasm's size.
//
//   node web/measure.js NATIVE_BINARY WEB_BUILD_DIR[,WEB_BUILD_DIR...] [SECONDS] [QUERY]
//
// Several build directories run side by side, each page in its own Chromium,
// over the same seconds: the way to compare two builds on a shared machine.
// QUERY is the pages' URL query: with a virtual clock (clock=1000:20000, whose
// turns last as long as the real clock's) every page draws the same pictures.
// (needs Xvfb, Chromium and web/node_modules: scripts/install-deps web and test)
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { serve, launch, close } = require('./tests/browser.js');

const [native, webDirs, secondsArg, query = ''] = process.argv.slice(2);
const seconds = Number(secondsArg || 30);
const ticks = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// utime + stime of a process (or of a thread: /proc/PID/task/TID), in clock
// ticks; 0 once it is gone.
function cpu(pid, dir = `/proc/${pid}`) {
  try {
    const fields = fs.readFileSync(`${dir}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}

// The ticks of a process's threads by name (threads of one name added up).
function threadTicks(pid) {
  const out = {};
  try {
    for (const t of fs.readdirSync(`/proc/${pid}/task`)) {
      const dir = `/proc/${pid}/task/${t}`;
      const name = fs.readFileSync(`${dir}/comm`, 'utf8').trim();
      out[name] = (out[name] || 0) + cpu(pid, dir);
    }
  } catch { /* gone */ }
  return out;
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

// One page in its own Chromium, from its build directory, framed and settled.
async function openPage(webDir) {
  const server = await serve(path.resolve(webDir));
  const browser = await launch();
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/${query ? '?' + query : ''}`);
  const framedAt = await page.waitForFunction(() => window.fracshowPage.framedAt, { timeout: 20000 })
    .then((h) => h.jsonValue());
  const factor = await page.$eval('#screen', (c) => c.getBoundingClientRect().width * devicePixelRatio / c.width);
  return { webDir, server, browser, page, framedAt, factor };
}

(async () => {
  // The native window, 1280 x 960 (factor 2) on a 1400 x 1100 Xvfb screen,
  // on a free display that the server names once it takes clients; the
  // server goes when this script does, however it ends.
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1400x1100x24', '-nolisten', 'tcp', '-noreset'],
                     { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  process.on('exit', () => xvfb.kill());
  const display = ':' + await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => { text += d; if (text.includes('\n')) resolve(text.trim()); });
    xvfb.on('exit', () => reject(new Error('Xvfb did not start')));
  });
  const program = spawn(native, [], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });

  // The pages at the same factor, in windows of the same size.
  const pages = await Promise.all(webDirs.split(',').map(openPage));
  await sleep(3000);
  // Smoothness: the pages' tasks of 50 ms or more (none expected: a slice of
  // work between two pauses takes a few milliseconds).
  for (const p of pages) {
    await p.page.evaluate(() => {
      window.longTasks = [];
      new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((e) => e.duration)))
        .observe({ type: 'longtask' });
    });
  }

  const processes = { native: program.pid, xvfb: xvfb.pid };
  for (const p of pages) {
    const browserPid = p.browser.process().pid;
    p.renderers = [];
    for (const pid of [browserPid, ...children(browserPid)]) {
      processes[`${p.webDir}: chromium ${role(pid)} ${pid}`] = pid;
      if (role(pid) === 'renderer') p.renderers.push(pid);
    }
  }
  const threadsNow = (p) => p.renderers.map(threadTicks);
  const before = Object.fromEntries(Object.entries(processes).map(([k, p]) => [k, cpu(p)]));
  for (const p of pages) p.threadsBefore = threadsNow(p);
  const t0 = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const elapsed = Number(process.hrtime.bigint() - t0) / 1e9;
  const percent = (ticksUsed) => ticksUsed / ticks / elapsed * 100;
  const usage = Object.entries(processes).map(([k, p]) => [k, percent(cpu(p) - before[k])]);
  for (const p of pages) {
    // The renderers' threads by name; the busiest renderer's main thread is the page's.
    p.threads = {};
    threadsNow(p).forEach((now, i) => {
      for (const [name, t] of Object.entries(now))
        p.threads[name] = Math.max(p.threads[name] || 0, percent(t - (p.threadsBefore[i][name] || 0)));
    });
    p.longTasks = await p.page.evaluate(() => window.longTasks);
  }

  for (const p of pages) {
    await close(p.browser);
    p.server.close();
  }
  program.kill();
  xvfb.kill();

  console.log(`over ${elapsed.toFixed(1)} s at the default pace${query ? ' (?' + query + ')' : ''}, % of one core:`);
  // Chromium's idle processes (zygotes, spare renderers) are left out.
  for (const [k, v] of usage.filter(([k, v]) => v >= 0.05 || !k.includes('chromium')))
    console.log(`  ${k.padEnd(40)} ${v.toFixed(1)}`);
  for (const p of pages) {
    const threads = Object.entries(p.threads).filter(([, v]) => v >= 0.05).sort((a, b) => b[1] - a[1]);
    console.log(`${p.webDir}: renderer threads (the busiest of each name): ` +
                threads.map(([k, v]) => `${k === 'chromium' ? 'main' : k} ${v.toFixed(1)}`).join(', '));
    console.log(`${p.webDir}: scale factor ${p.factor}, load to the first framed picture ${p.framedAt.toFixed(0)} ms, ` +
                `${p.longTasks.length} tasks of 50 ms or more` +
                `${p.longTasks.length ? ' (longest ' + Math.max(...p.longTasks).toFixed(0) + ' ms)' : ''}, ` +
                `fracshow.wasm ${fs.statSync(path.join(p.webDir, 'fracshow.wasm')).size} bytes`);
  }
})();
