// The page's offline copy. Every file of one build is fetched into one cache named after the
// build, all or nothing, before this worker takes over: a page is never served half of one
// build and half of another. A new build's worker waits until the page says the player may
// switch (pwa.js asks), then drops the older caches.
'use strict';
const BUILD = '@BUILD@';
const FILES = @FILES@;
const CACHE = 'wreckfield-' + BUILD;

self.addEventListener('install', (event) => {
  // Straight from the server, past the browser's HTTP cache, so no older copy slips in.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('wreckfield-') && k !== CACHE)
                                     .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('message', (event) => {
  if (event.data === 'switch-build') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page's own options (?level=...) name the same files.
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(request)));
});
