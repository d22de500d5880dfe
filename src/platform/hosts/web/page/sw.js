// Keeps the reader's page for offline use: the page, its code and icons, the small faces of both scripts,
// the table of the font's pieces and the packaged books' pieces from the start, the other font pieces as
// they are fetched. Files with a version in their name never change, so the cache answers for them
// first; the page itself is asked of the network first and taken from the cache when there is none. The
// book server's answers are not kept: the books on the device live in the app's own data folder.
"use strict";
const VERSION = "@VERSION@";
const CACHE = "lantai-" + VERSION;
const PRECACHE = @PRECACHE@;
const BOOKS = @BOOKS@;  // the font pieces of the books that come with the app
const VERSIONED = /\.[0-9a-f]{12}\.[a-z0-9]+$/;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(PRECACHE).then(() => c.addAll(BOOKS)))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("lantai-") && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin || url.pathname.startsWith("/books/")) return;
  if (VERSIONED.test(url.pathname)) {
    event.respondWith(caches.open(CACHE).then((c) => c.match(request).then((hit) => hit ||
      fetch(request).then((response) => {
        if (response.ok) c.put(request, response.clone());  // cloned before the page reads it
        return response;
      }))));
    return;
  }
  if (request.mode === "navigate") {
    // The page at whatever address it was opened with (its query carries settings) is the one page.
    event.respondWith(fetch(request).then((response) => {
      if (response.ok) {
        const copy = response.clone();
        caches.open(CACHE).then((c) => c.put("./", copy));
      }
      return response;
    }).catch(() => caches.open(CACHE).then((c) => c.match("./"))));
  }
});
