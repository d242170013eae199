// The Node program's V8 flags, set before its module compiles (this runs
// first in fracshow.js): the module's compilation hints
// (compilation_hints.js) compile the shows' code optimised at its first
// call and the rest with the baseline compiler, each function when first
// called.  Without dynamic tiering V8 honours the hints (V8 10 reads them
// only then) and compiles no optimised code in the background.  The flags
// are V8's own, experimental: set only on the versions they were measured
// on (V8 10.2 of Debian 12's Node 18, V8 11.3 of Node 20); elsewhere V8's
// defaults stand, which draw the same pictures more slowly.
(function () {
  const major = Number(process.versions.v8.split('.')[0]);
  if (major === 10 || major === 11)
    require('v8').setFlagsFromString('--experimental-wasm-compilation-hints --wasm-lazy-compilation --no-wasm-dynamic-tiering');
})();
