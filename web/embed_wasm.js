// Writes the .wasm as a script, for a page opened from a file: a browser
// does not let such a page fetch files, but it runs the scripts beside it.
//   node embed_wasm.js fracshow.wasm fracshow.wasm.js
'use strict';
const fs = require('fs');
const [wasm, out] = process.argv.slice(2);
const base64 = fs.readFileSync(wasm).toString('base64');
fs.writeFileSync(out, `// ${require('path').basename(wasm)} for pages opened from a file (made by embed_wasm.js).\n` +
  `var fracshowWasmBinary = Uint8Array.from(atob('${base64}'), (c) => c.charCodeAt(0));\n`);
