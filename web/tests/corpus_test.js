// The web build under Node against the golden corpus: every tenth entry,
// from the sixth on (the sanitizer build checks those from the first), must
// leave the screen whose hash the corpus keeps.  Another build checks
// another tenth the same way (the arm64 build, under qemu, from the fourth
// on: tests/arm64_golden.sh): PROGRAM is then a program, run as it is, and
// FIRST the tenth's first entry, counted from 0.  Pictures are drawn ten to a
// process with --picture A,B,... --record DIR, which saves each finished one
// as a PNG; a rotation is one process with --screenshot.  Pillow reads the
// PNGs' colour indices, and their 64-bit FNV-1a is the corpus's hash.
//
//   node corpus_test.js NODE_FRACSHOW_JS|PROGRAM CORPUS [FIRST=5]
'use strict';
const { execFile, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [program, corpus, first = '5'] = process.argv.slice(2);
const parallel = Math.max(1, Math.min(6, os.cpus().length - 1));
const python = '/usr/bin/python3'; // Debian's, with python3-pil (scripts/install-deps test)
const [width, height] = [640, 480];

// The entries checked, with their line numbers in the file.
const entries = [];
fs.readFileSync(corpus, 'utf8').split('\n').forEach((text, i) => {
  if (text === '' || text.startsWith('#')) return;
  const words = text.split(' ');
  entries.push({ line: i + 1, words: words.slice(0, -1), hash: words[words.length - 1] });
});
const checked = entries.filter((e, i) => i % 10 === Number(first));

// FNV-1a over one byte a pixel, in two 32-bit halves: the prime is 2^40 + 0x1b3.
function fnv1a(bytes) {
  let hi = 0xcbf29ce4, lo = 0x84222325;
  for (let i = 0; i < bytes.length; i++) {
    lo ^= bytes[i];
    const low = (lo >>> 0) * 0x1b3;
    hi = (hi * 0x1b3 + Math.floor(low / 0x100000000) + ((lo << 8) >>> 0)) >>> 0;
    lo = low >>> 0;
  }
  return hi.toString(16).padStart(8, '0') + (lo >>> 0).toString(16).padStart(8, '0');
}

function run(args) {
  return new Promise((resolve) => {
    const [file, pre] = program.endsWith('.js') ? [process.execPath, [program]] : [program, []];
    execFile(file, [...pre, ...args], { maxBuffer: 1 << 24 }, (error, stdout, stderr) =>
      resolve({ status: error ? error.code : 0, stderr }));
  });
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fracshow-corpus-'));
const failures = [];
const shots = []; // [entry, PNG file]

// A job of ten pictures or one rotation.
const jobs = [];
const pictures = checked.filter((e) => e.words.length === 1);
for (let i = 0; i < pictures.length; i += 10) jobs.push(pictures.slice(i, i + 10));
for (const e of checked.filter((e) => e.words.length === 3)) jobs.push([e]);

async function draw(job, index) {
  const dir = path.join(scratch, String(index));
  let args, files;
  if (job[0].words.length === 1) {
    args = ['--headless', '--picture', job.map((e) => e.words[0]).join(','), '--record', dir];
    files = job.map((e, i) => path.join(dir, `${String(i + 1).padStart(6, '0')}-${e.words[0]}.png`));
  } else {
    const [start, rate, n] = job[0].words;
    files = [path.join(dir + '.png')];
    args = ['--headless', '--clock', `${start}:${rate}`, '--key-after', n, '--screenshot', files[0]];
  }
  const r = await run(args);
  if (r.status !== 0) failures.push(`fracshow ${args.join(' ')}: exit status ${r.status}: ${r.stderr}`);
  job.forEach((e, i) => shots.push([e, files[i]]));
}

// The colour indices of each PNG, one byte a pixel, one after another.
function pixels(files) {
  const script = `
import json, sys
from PIL import Image
for f in json.load(sys.stdin):
    image = Image.open(f)
    if image.mode != 'P' or image.size != (${width}, ${height}):
        sys.exit(f + ': not a ${width} x ${height} palette image')
    sys.stdout.buffer.write(image.tobytes())
`;
  return execFileSync(python, ['-c', script], { input: JSON.stringify(files), maxBuffer: files.length * width * height + 1 });
}

(async () => {
  let next = 0;
  const worker = async () => {
    while (next < jobs.length) {
      const i = next++;
      await draw(jobs[i], i);
    }
  };
  await Promise.all(Array.from({ length: parallel }, worker));
  const present = shots.filter(([e, f]) => {
    if (!fs.existsSync(f)) failures.push(`corpus line ${e.line}: ${e.words.join(' ')} left no ${f}`);
    return fs.existsSync(f);
  });
  const all = pixels(present.map(([, f]) => f));
  present.forEach(([e], i) => {
    const now = fnv1a(all.subarray(i * width * height, (i + 1) * width * height));
    if (now !== e.hash) failures.push(`corpus line ${e.line}: ${e.words.join(' ')} was ${e.hash}, is now ${now}`);
  });
  fs.rmSync(scratch, { recursive: true, force: true });
  for (const f of failures) console.log('FAIL ' + f);
  console.log(`${checked.length} of the corpus's ${entries.length} entries (${pictures.length} pictures), ` +
              `${failures.length} failures`);
  process.exit(failures.length || checked.length !== 110 ? 1 : 0);
})();
