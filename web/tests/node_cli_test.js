// The Node build's command line beside the native one's:
//   sizes    a screen of any size the options allow, up to the largest, draws
//            the native program's picture (the memory grows as the screen
//            needs; it starts at 16 MB, less than a 4096 x 4096 screen takes)
//   dense    --density and --supersample draw the native program's file
//   refused  the gallery's options, which this build has no room for: one
//            line and status 2 when the options are read, nothing written
//   counts   a --turns of 2^31 or more is the native program's count, 64 bits
//            wide (WebAssembly's long has 32): the same turns before the key;
//            and a bad value given before a good one is refused, status 2
//   quiet    a picture that takes more than a second draws no progress bar
//            into a standard error that is a file
//
//   node node_cli_test.js NATIVE_BINARY NODE_FRACSHOW_JS
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [native, wasm] = process.argv.slice(2).map((p) => path.resolve(p));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fracshow-node-cli-'));
const failures = [];

function run(program, args) {
  const [file, pre] = program.endsWith('.js') ? [process.execPath, [program]] : [program, []];
  const r = spawnSync(file, [...pre, ...args], { cwd: scratch, encoding: 'utf8', maxBuffer: 1 << 24 });
  return { status: r.status, stderr: r.error ? String(r.error) : r.stderr };
}

for (const size of ['4096x4096', '8192x8192', '8192x3']) {
  const args = ['--headless', '--clock', '5:300', '--turns', '2', '--size', size];
  const files = {};
  for (const [who, program] of [['native', native], ['wasm', wasm]]) {
    files[who] = path.join(scratch, `${size}-${who}.pcx`);
    const r = run(program, [...args, '--screenshot', files[who]]);
    if (r.status !== 0) failures.push(`sizes: ${who} --size ${size}: status ${r.status}: ${r.stderr.trim()}`);
  }
  const read = (f) => (fs.existsSync(f) ? fs.readFileSync(f) : Buffer.alloc(0));
  if (!read(files.native).equals(read(files.wasm)) || read(files.native).length === 0)
    failures.push(`sizes: --size ${size}: the PCX files differ`);
  for (const f of Object.values(files)) fs.rmSync(f, { force: true });
}

// A denser picture, and a supersampled one: the same files, an RGB PNG for the latter.
for (const extra of [['--density', '3'], ['--size', '320x240', '--density', 'auto', '--supersample', '3']]) {
  // A clock that never ends a slice: each show runs to its budget.
  const args = ['--headless', '--clock', '5:1000000000000', '--turns', '2', ...extra];
  const files = {};
  for (const [who, program] of [['native', native], ['wasm', wasm]]) {
    files[who] = path.join(scratch, `dense-${who}.png`);
    const r = run(program, [...args, '--screenshot', files[who]]);
    if (r.status !== 0) failures.push(`dense: ${who} ${extra.join(' ')}: status ${r.status}: ${r.stderr.trim()}`);
  }
  const read = (f) => (fs.existsSync(f) ? fs.readFileSync(f) : Buffer.alloc(0));
  if (!read(files.native).equals(read(files.wasm)) || read(files.native).length === 0)
    failures.push(`dense: ${extra.join(' ')}: the PNG files differ`);
  for (const f of Object.values(files)) fs.rmSync(f, { force: true });
}

for (const args of [['--gallery', 'g'], ['--gallery', 'g', '--pictures', '2', '--jobs', '1'],
                    ['--headless', '--turns', '1', '--shard', '1/2'], ['--pictures', 'all']]) {
  const r = run(wasm, args);
  const lines = r.stderr.split('\n').filter(Boolean);
  const what = `refused: ${args.join(' ')}`;
  if (r.status !== 2) failures.push(`${what}: status ${r.status}, expected 2`);
  if (lines.length !== 1 || !/no gallery/.test(lines[0])) failures.push(`${what}: expected one line, got: ${r.stderr}`);
  if (fs.readdirSync(scratch).length !== 0) failures.push(`${what}: wrote ${fs.readdirSync(scratch).join(' ')}`);
  fs.rmSync(path.join(scratch, 'g'), { recursive: true, force: true });
}

for (const turns of ['2147483648', '4294967298', '1000000000000000000']) {
  const args = ['--headless', '--turns', turns, '--key-after', '30000000', '--clock', '0:1000000000000000000', '-v'];
  const count = {};
  for (const [who, program] of [['native', native], ['wasm', wasm]]) {
    const r = run(program, args);
    count[who] = (r.stderr.match(/^turn /gm) || []).length;
    if (r.status !== 0) failures.push(`counts: ${who} --turns ${turns}: status ${r.status}: ${r.stderr.slice(0, 200)}`);
  }
  if (count.native !== count.wasm || count.native < 100)
    failures.push(`counts: --turns ${turns}: native ran ${count.native} turns, wasm ${count.wasm}`);
}
for (const args of [['--headless', '--turns', '0', '--turns', '1'], ['--headless', '--turns', '1', '--density', '0', '--density', '2']]) {
  const r = run(wasm, args);
  if (r.status !== 2) failures.push(`counts: ${args.join(' ')}: status ${r.status}, expected 2`);
}
{
  // A picture of the native program's first turn, by the name its -v line gives.
  const first = run(native, ['--headless', '--clock', '0:1000', '--turns', '1', '-v']).stderr.split('\n')[1];
  const log = path.join(scratch, 'err.txt');
  const fd = fs.openSync(log, 'w');
  const r = spawnSync(process.execPath, [wasm, '--headless', '--picture', first, '--density', '100',
                                         '--screenshot', path.join(scratch, 'q.png')], { cwd: scratch, stdio: ['ignore', 'ignore', fd] });
  fs.closeSync(fd);
  const err = fs.readFileSync(log, 'utf8');
  if (r.status !== 0 || /\r|\[#/.test(err)) failures.push(`quiet: status ${r.status}, standard error held ${JSON.stringify(err.slice(0, 120))}`);
}

fs.rmSync(scratch, { recursive: true, force: true });
for (const f of failures) console.log('FAIL ' + f);
console.log(failures.length ? `${failures.length} failed` : 'node_cli_test: ok');
process.exit(failures.length ? 1 : 0);
