// Gives the Node program's module V8's compilation hints: the shows' code is
// compiled optimised (TurboFan) at its first call, everything else with the
// baseline compiler (Liftoff) only.  A show draws a whole picture in one call,
// and WebAssembly has no on-stack replacement, so a show that started in
// baseline code would draw the whole picture there; compiling the whole
// module optimised instead costs start-up time (see docs/PERFORMANCE.md).
// The hints are a custom section, one byte a function, between the function
// and the code sections; node_v8_flags.js turns them on.
//   node compilation_hints.js fracshow.js fracshow.js.symbols PATTERN...
// rewrites the module embedded in fracshow.js (a -sSINGLE_FILE build): a
// function whose name (from the linker's symbol map) holds one of the
// patterns is hot.  Each pattern must name a function, so that a renamed
// show or helper fails the build instead of drawing in baseline code.  On
// failure the script is removed, so that the next build links it again.
'use strict';
const fs = require('fs');

const [script, symbols, ...patterns] = process.argv.slice(2);

// The hint byte: strategy (bits 0-1), baseline tier (2-3), top tier (4-5).
// Hot: compiled when first called (lazy), optimised from the start.  Other
// functions: the baseline compiler, and no optimised code compiled for them
// in the background.
const kLazy = 1, kBaseline = 1, kOptimised = 2;
const hotHint = kLazy | (kOptimised << 2) | (kOptimised << 4);
const coldHint = (kBaseline << 2) | (kBaseline << 4);

function fail(why) {
  console.error(`compilation_hints.js: ${why}`);
  fs.rmSync(script, { force: true });
  process.exit(1);
}

function readLeb(bytes, at) {
  let value = 0, shift = 0, byte;
  do {
    byte = bytes[at++];
    value += (byte & 0x7f) * 2 ** shift;
    shift += 7;
  } while (byte & 0x80);
  return [value, at];
}

function leb(value) {
  const out = [];
  do {
    let byte = value & 0x7f;
    value = Math.floor(value / 128);
    if (value) byte |= 0x80;
    out.push(byte);
  } while (value);
  return Buffer.from(out);
}

function skipLimits(bytes, at) {
  const flags = bytes[at++];
  [, at] = readLeb(bytes, at);
  if (flags & 1) [, at] = readLeb(bytes, at);
  return at;
}

// The number of imported functions (they come first in the function index
// space) and of functions the module defines, and where the function
// section ends.
function layout(wasm) {
  let at = 8, imported = 0, defined = -1, functionsEnd = -1;
  while (at < wasm.length) {
    const id = wasm[at];
    const [size, payload] = readLeb(wasm, at + 1);
    if (id === 2) {
      let [count, p] = readLeb(wasm, payload);
      for (let i = 0; i < count; ++i) {
        for (let name = 0; name < 2; ++name) {
          const [length, q] = readLeb(wasm, p);
          p = q + length;
        }
        const kind = wasm[p++];
        if (kind === 0) {
          ++imported;
          [, p] = readLeb(wasm, p);
        } else if (kind === 1) {
          p = skipLimits(wasm, p + 1);
        } else if (kind === 2) {
          p = skipLimits(wasm, p);
        } else if (kind === 3) {
          p += 2;
        } else {
          fail(`an import of kind ${kind} in the module`);
        }
      }
    } else if (id === 3) {
      [defined] = readLeb(wasm, payload);
      functionsEnd = payload + size;
    } else if (id === 0) {
      const [length, name] = readLeb(wasm, payload);
      if (wasm.subarray(name, name + length).toString() === 'compilationHints')
        fail('the module has compilation hints already');
    }
    at = payload + size;
  }
  if (defined < 0) fail('no function section in the module');
  return { imported, defined, functionsEnd };
}

const js = fs.readFileSync(script, 'utf8');
const embedded = [...js.matchAll(/"data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)"/g)];
if (embedded.length !== 1) fail(`${embedded.length} embedded modules in ${script}, not one`);
const start = embedded[0].index + embedded[0][0].indexOf(',') + 1;
const end = start + embedded[0][1].length;
const wasm = Buffer.from(embedded[0][1], 'base64');
const { imported, defined, functionsEnd } = layout(wasm);

const hints = Buffer.alloc(defined, coldHint);
const used = new Set();
for (const line of fs.readFileSync(symbols, 'utf8').split('\n')) {
  const colon = line.indexOf(':');
  if (colon < 0) continue;
  const index = Number(line.slice(0, colon));
  const name = line.slice(colon + 1).replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
  const pattern = patterns.find((p) => name.includes(p));
  if (pattern === undefined || index < imported) continue;
  if (index >= imported + defined) fail(`the symbol map does not fit the module (function ${index})`);
  hints[index - imported] = hotHint;
  used.add(pattern);
}
const unused = patterns.filter((p) => !used.has(p));
if (unused.length) fail(`no function of the module is named after ${unused.join(', ')}`);

const name = Buffer.from('compilationHints');
const payload = Buffer.concat([leb(name.length), name, leb(defined), hints]);
const hinted = Buffer.concat([wasm.subarray(0, functionsEnd), Buffer.from([0]), leb(payload.length), payload,
  wasm.subarray(functionsEnd)]);

// V8 reads the section only with its hints turned on, and refuses the
// module then if the section is malformed: compile it so.
require('v8').setFlagsFromString('--experimental-wasm-compilation-hints');
try {
  new WebAssembly.Module(hinted);
} catch (e) {
  fail(`the hinted module does not compile: ${e.message}`);
}
const out = `${script}.new`;
fs.writeFileSync(out, js.slice(0, start) + hinted.toString('base64') + js.slice(end));
fs.renameSync(out, script);
