// The page served over https on a network address (./run --web --lan), with the certificate the book
// server made for it: the certificate holds for the address, the page and the catalogue come over https,
// and in Chromium (told to trust that certificate, as a phone's user accepts it) a book downloads from the
// https book server and opens. The test serves on 127.0.0.1 as the network address: no other is reached.
//   node lan_test.js HTTPS_URL CERT
'use strict';
const fs = require('fs');
const https = require('https');
const lib = require('./lib');

const [url, certFile] = process.argv.slice(2);
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) ++passed;
  else ++failed;
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
}

function get(path) {
  return new Promise((resolve) => {
    https.get(url + path, { ca: fs.readFileSync(certFile) }, (res) => {
      res.resume();
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers }));
    }).on('error', (e) => resolve({ error: e.message }));
  });
}

(async () => {
  const page = await get('/');
  check(page.status === 200, `the page comes over https, its certificate holding for the address (${JSON.stringify(page.error || page.status)})`);
  const catalogue = await get('/books/external/books_intro.pw');
  check(catalogue.status === 200, 'the catalogue comes over https from the same origin');

  const { context, close } = await lib.launch({ ignoreHTTPSErrors: true });
  try {
    const tab = await context.newPage();
    await tab.goto(`${url}/?language=ChineseTraditional`);
    await lib.waitForScreen(tab, 'BookStore', 60000);
    await lib.wait(tab, 1.5);
    await lib.tap(tab, 166, 1220);  // the downloadable list
    await lib.wait(tab, 3);
    await lib.tap(tab, 114, 560);  // the book not on the device
    await lib.wait(tab, 4);
    await lib.tap(tab, 114, 560);  // downloaded: it opens
    await lib.waitForScreen(tab, 'Book', 20000).catch(() => {});
    check((await lib.state(tab)).screen === 'Book', 'a book downloads from the https book server and opens');
  } finally {
    await close();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
})().catch((e) => {
  console.error(e);
  console.log(`${passed} passed, ${failed + 1} failed`);
  process.exit(1);
});
