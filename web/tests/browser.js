// Headless Chromium and a static server for the page, for the browser tests
// and the measurements.  Only localhost is served and reached.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
                '.webmanifest': 'application/manifest+json' };

// Serves the files of dir on 127.0.0.1 at a free port; resolves to the server.
function serve(dir) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function launch() {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'fracshow-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--no-first-run', `--user-data-dir=${userDataDir}`, `--window-size=${process.env.FRACSHOW_WINDOW || '1400,1100'}`];
  // Chromium refuses to run as root inside its sandbox.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args,
                                           headless: true, defaultViewport: null });
  browser.userDataDir = userDataDir;
  return browser;
}

async function close(browser) {
  await browser.close();
  fs.rmSync(browser.userDataDir, { recursive: true, force: true });
}

module.exports = { serve, launch, close };
