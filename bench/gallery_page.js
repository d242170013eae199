// The weight of a gallery's first page and how long headless Chromium takes
// to show it, opened from the disk as a user opens it: the page's bytes,
// the thumbnails it fetches, and the time from navigation until every
// thumbnail in the window is drawn.
//   node bench/gallery_page.js DIR [PAGE]     (PAGE: index.html)
// Runs it three times, each from a fresh profile, and prints each run.
'use strict';
const fs = require('fs');
const path = require('path');
const { launch, close } = require('../web/tests/browser.js');

async function once(file) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    const fetched = new Set();
    page.on('request', (r) => { if (r.url().endsWith('.png')) fetched.add(decodeURI(new URL(r.url()).pathname)); });
    const start = Date.now();
    await page.goto('file://' + file, { waitUntil: 'load', timeout: 120000 });
    const loaded = Date.now() - start;
    // Every thumbnail that is in the window is decoded.
    await page.waitForFunction(() => [...document.images].every((im) => {
      const r = im.getBoundingClientRect();
      return r.top >= innerHeight || r.bottom <= 0 || (im.complete && im.naturalWidth > 0);
    }), { timeout: 120000, polling: 10 });
    const shown = Date.now() - start;
    const inWindow = await page.evaluate(() => [...document.images].filter((im) => im.getBoundingClientRect().top < innerHeight).length);
    const images = await page.evaluate(() => document.images.length);
    let bytes = 0;
    for (const f of fetched) bytes += fs.statSync(f).size;
    return { loaded, shown, images, inWindow, fetched: fetched.size, fetchedBytes: bytes };
  } finally {
    await close(browser);
  }
}

(async () => {
  const dir = path.resolve(process.argv[2]);
  const file = path.join(dir, process.argv[3] || 'index.html');
  console.log(`${file}: ${(fs.statSync(file).size / 1024).toFixed(1)} KB of HTML`);
  for (let i = 0; i < 3; ++i) {
    const r = await once(file);
    console.log(`load event ${r.loaded} ms, the window's thumbnails drawn at ${r.shown} ms; ` +
                `${r.images} thumbnails, ${r.inWindow} in the window, ${r.fetched} fetched (${(r.fetchedBytes / 1024).toFixed(1)} KB)`);
  }
})().catch((e) => { console.error(e); process.exit(1); });
