// The web build against the native one, in deterministic mode: every golden
// run and a few hundred scenarios drawn here from a fixed seed must give the
// same -v lines, the same PCX bytes and (for the goldens and every fifth
// scenario) the same PNG bytes: both builds write their files with the same
// encoders.
//
//   node node_equivalence_test.js NATIVE_BINARY NODE_FRACSHOW_JS GOLDEN_DIR
'use strict';
const { execFile } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [native, wasm, goldenDir] = process.argv.slice(2);
const scenarios = 300;
const parallel = Math.max(1, Math.min(6, os.cpus().length - 1));

// A small generator of its own (mulberry32), so that the scenarios are the same on every run.
function generator(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function goldenRuns() {
  return fs.readdirSync(goldenDir).filter((f) => f.endsWith('.txt')).sort().map((f) => {
    const first = fs.readFileSync(path.join(goldenDir, f), 'utf8').split('\n')[0];
    return { name: 'golden ' + f.replace(/\.txt$/, ''), args: first.replace(/^# fracshow /, '').split(' '), png: true };
  });
}

// Clocks that end shows by their time slice after a few to a few thousand
// iterations, or a frozen clock that spends every budget; ends by a key
// after some polls, by a number of turns, or by both.
function randomRuns(count) {
  const random = generator(20261222);
  const int = (lo, hi) => lo + Math.floor(random() * (hi - lo + 1));
  const runs = [];
  for (let i = 0; i < count; i++) {
    const start = int(0, 2 ** 31 - 1);
    const kind = random();
    const frozen = kind < 0.15;
    const rate = frozen ? 1e12 : kind < 0.35 ? int(1, 60) : int(100, 3000);
    const args = ['--headless', '--clock', `${start}:${rate}`];
    const end = random();
    if (end < 0.45 || !frozen && end < 0.6) args.push('--key-after', String(int(0, frozen ? 250000 : 30000)));
    if (end >= 0.45) args.push('--turns', String(frozen ? int(1, 2) : int(1, 4)));
    args.push('-v');
    runs.push({ name: `scenario ${i + 1}`, args, png: i % 5 === 0 });
  }
  return runs;
}

function run(program, args) {
  const [file, pre] = program.endsWith('.js') ? [process.execPath, [program]] : [program, []];
  return new Promise((resolve) => {
    execFile(file, [...pre, ...args], { maxBuffer: 1 << 24 }, (error, stdout, stderr) =>
      resolve({ status: error ? error.code : 0, stderr }));
  });
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fracshow-web-'));
const failures = []; // lines to print
const failed = new Set(); // names of the runs that failed
function fail(s, text) {
  failures.push(`${s.name} (fracshow ${s.args.join(' ')}): ${text}`);
  failed.add(s.name);
}
let pngs = 0;
// What the native runs covered: turns by stop code, shows by name, restarts.
const seen = { turns: 0, stop: {}, show: {}, restarts: 0 };
function tally(lines) {
  for (const m of lines.matchAll(/^turn \d+ which \d (\w+) -> (\d+) runs (\d+)/gm)) {
    seen.turns++;
    seen.show[m[1]] = (seen.show[m[1]] || 0) + 1;
    seen.stop[m[2]] = (seen.stop[m[2]] || 0) + 1;
    seen.restarts += Number(m[3]) - 1;
  }
}

async function compare(s, index) {
  const files = {};
  const results = {};
  for (const [who, program] of [['native', native], ['wasm', wasm]]) {
    const pcx = path.join(scratch, `${index}-${who}.pcx`);
    results[who] = await run(program, [...s.args, '--screenshot', pcx]);
    files[who] = pcx;
    if (s.png) {
      const png = path.join(scratch, `${index}-${who}.png`);
      const r = await run(program, [...s.args, '--screenshot', png]);
      if (r.stderr !== results[who].stderr) fail(s, `${who} gave other -v lines for its PNG run`);
      files[who + 'Png'] = png;
    }
  }
  if (results.native.status !== 0 || results.native.stderr === '')
    return fail(s, `the native run failed (${results.native.status}): ${results.native.stderr}`);
  tally(results.native.stderr);
  if (results.wasm.status !== 0) fail(s, `exit status ${results.wasm.status}: ${results.wasm.stderr}`);
  else if (results.wasm.stderr !== results.native.stderr)
    fail(s, `-v lines differ\n  native:\n${results.native.stderr}  wasm:\n${results.wasm.stderr}`);
  const same = (what, native, wasm) => {
    const a = fs.readFileSync(native), b = fs.existsSync(wasm) ? fs.readFileSync(wasm) : Buffer.alloc(0);
    if (a.equals(b)) return;
    let at = 0;
    while (at < a.length && at < b.length && a[at] === b[at]) at++;
    fail(s, `the ${what} files differ from byte ${at} (native ${a.length} bytes, wasm ${b.length})`);
  };
  same('PCX', files.native, files.wasm);
  if (s.png) {
    same('PNG', files.nativePng, files.wasmPng);
    pngs++;
  }
}

(async () => {
  const all = [...goldenRuns(), ...randomRuns(scenarios)];
  let next = 0;
  const worker = async () => {
    while (next < all.length) {
      const i = next++;
      await compare(all[i], i);
    }
  };
  await Promise.all(Array.from({ length: parallel }, worker));
  fs.rmSync(scratch, { recursive: true, force: true });
  for (const f of failures) console.log('FAIL ' + f);
  const goldens = all.filter((s) => s.name.startsWith('golden')).length;
  console.log(`${goldens} golden runs and ${all.length - goldens} scenarios, ${pngs} of them also as PNG`);
  console.log(`${seen.turns} turns: shows ${JSON.stringify(seen.show)}, stop codes ${JSON.stringify(seen.stop)}, ` +
              `${seen.restarts} divergence restarts`);
  console.log(`${all.length - failed.size} passed, ${failed.size} failed`);
  process.exit(failures.length ? 1 : 0);
})();
