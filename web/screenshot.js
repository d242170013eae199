// A picture of the page in headless Chromium, for the README:
//   node web/screenshot.js WEB_BUILD_DIR QUERY OUT.png
// waits until the show of the (deterministic) query has ended.  The README's:
//   node web/screenshot.js build-web '?size=window&clock=1000:10000&turns=2&rate=max' docs/web-page.png
'use strict';
const path = require('path');
const { serve, launch, close } = require('./tests/browser.js');

const [webDir, query, out] = process.argv.slice(2);
(async () => {
  const server = await serve(path.resolve(webDir));
  const browser = await launch();
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 560 });
  await page.goto(`http://127.0.0.1:${server.address().port}/${query}`);
  await page.waitForFunction(() => window.fracshowPage.state === 'ended', { timeout: 60000 });
  await page.screenshot({ path: out });
  await close(browser);
  server.close();
})();
