// The page's service worker: it keeps the page's files, so that the page,
// once visited, runs offline and installs as an app.  Each file is asked of
// the server first, and kept as it comes, so that a new build is taken as
// soon as the server has it; the kept copy answers when the server cannot be
// reached.  Any query is the page's own (its options): the page's file
// answers for every one of them.
'use strict';
const cacheName = 'fracshow-page';
const files = ['./', 'index.html', 'page.js', 'fracshow.js', 'fracshow.wasm', 'manifest.webmanifest',
               'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => { event.waitUntil(self.clients.claim()); });

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  // The page's file is kept once, whatever its query.
  const key = url.origin + url.pathname;
  event.respondWith(
    fetch(request).then((response) => {
      if (response.ok) {
        const copy = response.clone();
        event.waitUntil(caches.open(cacheName).then((cache) => cache.put(key, copy)));
      }
      return response;
    }, () => caches.match(key).then((kept) => kept || Response.error())));
});
