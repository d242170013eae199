// A 4-bit palette PNG of colour indices, as the native program writes it:
// IHDR, PLTE with the 16 colours, one IDAT, IEND.  The caller deflates
// (zlib format), synchronously under Node or asynchronously in a browser:
// encode() returns the file, or a promise of it when deflate gives one.
// Both web builds carry it in front of the loader (--pre-js); the page finds
// it as Module.fracshowPng.
var fracshowPng = (function () {
  const crcTable = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crcTable[n] = c >>> 0;
  }
  function crc32(bytes) {
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }
  function chunk(type, data) {
    const out = new Uint8Array(12 + data.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
    out.set(data, 8);
    view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
    return out;
  }
  function assemble(width, height, rgb, zdata) {
    const header = new Uint8Array(13);
    const view = new DataView(header.buffer);
    view.setUint32(0, width);
    view.setUint32(4, height);
    header[8] = 4; // bit depth
    header[9] = 3; // colour type: palette
    const parts = [Uint8Array.of(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a), chunk('IHDR', header),
                   chunk('PLTE', rgb), chunk('IDAT', zdata), chunk('IEND', new Uint8Array(0))];
    const file = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) {
      file.set(p, at);
      at += p.length;
    }
    return file;
  }
  // indices: width * height bytes, row by row; rgb: 48 bytes, 16 triples.
  function encode(indices, width, height, rgb, deflate) {
    // Two pixels a byte, the left one in the high nibble; every row is
    // stored with filter type 0 (none).
    const row = (width + 1) >> 1;
    const raw = new Uint8Array((row + 1) * height);
    for (let y = 0; y < height; y++) {
      const line = indices.subarray(y * width, (y + 1) * width);
      const out = y * (row + 1) + 1;
      for (let x = 0; x < width; x += 2) raw[out + (x >> 1)] = (line[x] << 4) | (x + 1 < width ? line[x + 1] : 0);
    }
    const z = deflate(raw);
    if (z instanceof Promise) return z.then((d) => assemble(width, height, rgb, new Uint8Array(d)));
    return assemble(width, height, rgb, new Uint8Array(z));
  }
  return { encode };
})();
if (typeof Module !== 'undefined') Module.fracshowPng = fracshowPng;
