// Figures of the web page in headless Chromium at 720 x 1280 (a fresh profile each run, so nothing is
// cached), on the machine's own network and throttled as DevTools' Fast 4G and Slow 4G: the time from
// navigation to the shelf's first frame and to its last change, the bytes transferred on first load
// (compressed, the book data apart), the worst and the 95th-percentile frame while reading (taps turning
// pages), and what the font's pieces cost when a downloaded book's first page needs them.
// With --screenshot FILE it also writes a phone-sized picture of a page (390 x 844 CSS pixels at 2x).
//   node bench.js PAGE_URL [--runs N] [--screenshot FILE]
'use strict';
const lib = require('./lib');

const url = process.argv[2];
const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 3;
const shotAt = process.argv.indexOf('--screenshot');
const screenshot = shotAt > 0 ? process.argv[shotAt + 1] : null;

const networks = lib.networks;

async function throttle(page, name) {
  if (!networks[name]) return;
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, ...networks[name] });
}

// Bytes on the wire per request (headers and compressed body), from the browser's network events.
async function countBytes(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  const urls = new Map();
  const bytes = new Map();
  cdp.on('Network.requestWillBeSent', (e) => urls.set(e.requestId, e.request.url));
  cdp.on('Network.loadingFinished', (e) => bytes.set(e.requestId, e.encodedDataLength));
  return () => [...bytes].map(([id, n]) => ({ url: urls.get(id) || '', bytes: n }));
}

// Watches the canvas every animation frame and remembers when it last changed.
function watchCanvas(page) {
  return page.evaluate(() => {
    const c = document.getElementById('canvas');
    let last = '';
    window.lantaiLastChange = 0;
    function tick() {
      if (c.width > 0) {
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let h = 0;
        for (let i = 0; i < d.length; i += 97) h = (h * 31 + d[i]) | 0;
        if (String(h) !== last) {
          last = String(h);
          window.lantaiLastChange = performance.now();
        }
      }
      if (!window.lantaiStopWatch) requestAnimationFrame(tick);
    }
    requestAnimationFrame(tick);
  });
}

// A first visit: no service worker yet (it would serve the font pieces it keeps from its own cache).
const firstVisit = { serviceWorkers: 'block' };

async function firstLoad(network) {
  const { context, close } = await lib.launch(firstVisit);
  try {
    const page = await context.newPage();
    const requests = await countBytes(page);
    await throttle(page, network);
    await page.goto(`${url}/?language=ChineseTraditional`, { waitUntil: 'commit' });
    await watchCanvas(page);
    await lib.waitForScreen(page, 'BookStore', 120000);
    await lib.wait(page, 3);
    const shelf = await page.evaluate(() => ({ first: window.lantai.firstFrameOf.BookStore, last: window.lantaiLastChange }));
    const all = requests();
    // The table of the font's pieces and the pieces come after the first frame, which cannot wait for them.
    const later = (r) => /\/fonts\/(pieces|lantai-(common|piece|book)-)/.test(r.url);
    const pageBytes = all.filter((r) => !r.url.includes('/books/') && !later(r)).reduce((n, r) => n + r.bytes, 0);
    const laterBytes = all.filter(later).reduce((n, r) => n + r.bytes, 0);
    const bookBytes = all.filter((r) => r.url.includes('/books/')).reduce((n, r) => n + r.bytes, 0);
    const moreFont = (await lib.state(page)).moreFont;
    // The page's requests by file, in the order they were made (those after the first frame too).
    const files = all.filter((r) => !r.url.includes('/books/'))
      .map((r) => `${r.url.replace(/^.*\//, '').replace(/\.[0-9a-f]{12}\./, '.') || 'index.html'} ${r.bytes}`);
    if (network) return { shelf, pageBytes, laterBytes, bookBytes, moreFont, files };

    // Reading: open the first book, then turn pages forward and back by taps; every frame's work is logged.
    await page.evaluate(() => { window.lantaiStopWatch = true; });
    await lib.tap(page, 114, 218);
    await lib.waitForScreen(page, 'Book');
    await lib.wait(page, 3);
    await page.evaluate(() => { window.lantai.resetWorst(); window.lantai.frameLog = []; });
    for (let i = 0; i < 12; ++i) {
      await lib.tap(page, i < 8 ? 650 : 70, 1000);
      await lib.wait(page, 0.7);
    }
    const reading = await page.evaluate(() => {
      const log = window.lantai.frameLog.slice().sort((a, b) => a - b);
      window.lantai.frameLog = null;
      return { worst: window.lantai.worstFrameMs, p95: log[Math.floor(log.length * 0.95)] || 0, frames: log.length };
    });
    return { shelf, pageBytes, laterBytes, bookBytes, moreFont, files, reading };
  } finally {
    await close();
  }
}

// The font's pieces a downloaded book needs: from the tap that opens the book until its first page
// stops changing (the last of its characters drawn), the same from the page's first frame, and until
// every piece the chapter asked for is there; the pieces fetched meanwhile and their bytes.
async function moreFontCost(network) {
  const { context, close } = await lib.launch(firstVisit);
  try {
    const page = await context.newPage();
    const requests = await countBytes(page);
    await page.goto(`${url}/?language=ChineseTraditional`);
    await lib.waitForScreen(page, 'BookStore');
    await lib.wait(page, 1.5);
    await lib.tap(page, 166, 1220);
    await lib.wait(page, 2);
    await lib.tap(page, 114, 560);  // the card of a book not on the device yet
    await lib.wait(page, 3);
    await throttle(page, network);
    const before = requests().length;
    await watchCanvas(page);
    const tapped = await page.evaluate(() => performance.now());
    await lib.tap(page, 114, 560);
    await lib.waitForScreen(page, 'Book');
    await lib.wait(page, 1);
    await page.waitForFunction(() => window.lantai.fontPieces.coming === 0, null, { timeout: 120000, polling: 20 });
    const allAt = await page.evaluate(() => performance.now());
    await lib.wait(page, 1);
    const lastChange = await page.evaluate(() => window.lantaiLastChange);
    const shown = await page.evaluate(() => window.lantai.firstFrameOf.Book);
    const pieces = requests().slice(before).filter((r) => /lantai-(piece|book)-/.test(r.url));
    return { firstPage: lastChange - tapped, shownToComplete: lastChange - shown, all: allAt - tapped, count: pieces.length,
      bytes: pieces.reduce((n, r) => n + r.bytes, 0) };
  } finally {
    await close();
  }
}

async function phoneShot(file) {
  const { context, close } = await lib.launch({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true });
  try {
    const page = await context.newPage();
    await page.goto(`${url}/?language=ChineseTraditional`);
    await lib.waitForScreen(page, 'BookStore');
    await lib.wait(page, 1.5);
    await page.touchscreen.tap(60, 115);  // the first cover, in CSS pixels
    await lib.waitForScreen(page, 'Book');
    await lib.wait(page, 3);
    await page.screenshot({ path: file });
  } finally {
    await close();
  }
}

(async () => {
  const results = [];
  for (let i = 0; i < runs; ++i) results.push(await firstLoad(null));
  const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const spread = (xs) => `${f(Math.min(...xs))} .. ${f(Math.max(...xs))}`;
  const f = (n) => n.toFixed(1);
  console.log(`web page, headless Chromium at 720x1280, ${runs} fresh loads (median; range of runs in brackets)`);
  console.log(`  navigation to the shelf's first frame   ${f(median(results.map((r) => r.shelf.first)))} ms` +
    `  [${spread(results.map((r) => r.shelf.first))}]`);
  console.log(`  navigation to the shelf's last change   ${f(median(results.map((r) => r.shelf.last)))} ms` +
    `  [${spread(results.map((r) => r.shelf.last))}]`);
  console.log(`  bytes on first load (compressed)        ${results[0].pageBytes} (book data ${results[0].bookBytes}; ` +
    `after the first frame, within 3 s, the font's table and pieces ${results[0].laterBytes})`);
  console.log(`  the page's requests (bytes)            ${results[0].files.join(', ')}`);
  console.log(`  font's pieces loaded on the shelf       ${results.every((r) => r.moreFont === 'none') ? 'no' : 'yes'}`);
  console.log(`  worst reading frame (work)              ${f(median(results.map((r) => r.reading.worst)))} ms` +
    `  [${spread(results.map((r) => r.reading.worst))}]`);
  console.log(`  95th-percentile reading frame (work)    ${f(median(results.map((r) => r.reading.p95)))} ms` +
    ` over ${results[0].reading.frames} frames`);
  const fontLine = (pieces) => `first page complete after ${f(median(pieces.map((r) => r.firstPage)))} ms ` +
    `[${spread(pieces.map((r) => r.firstPage))}] (${f(median(pieces.map((r) => r.shownToComplete)))} ms ` +
    `[${spread(pieces.map((r) => r.shownToComplete))}] after the page first showed), every piece the chapter asked for after ` +
    `${f(median(pieces.map((r) => r.all)))} ms [${spread(pieces.map((r) => r.all))}]`;
  const font = [];
  for (let i = 0; i < runs; ++i) font.push(await moreFontCost(null));
  console.log(`  a downloaded book opened: ${font[0].count} font pieces, ${font[0].bytes} bytes compressed`);
  console.log(`    ${fontLine(font)}`);
  for (const network of Object.keys(networks)) {
    const loads = [];
    const pieces = [];
    for (let i = 0; i < runs; ++i) {
      loads.push(await firstLoad(network));
      pieces.push(await moreFontCost(network));
    }
    console.log(`${network}:`);
    console.log(`  navigation to the shelf's first frame   ${f(median(loads.map((r) => r.shelf.first)))} ms` +
      `  [${spread(loads.map((r) => r.shelf.first))}]`);
    console.log(`  a downloaded book opened: ${fontLine(pieces)}`);
  }
  if (screenshot) {
    await phoneShot(screenshot);
    console.log(`  phone-sized screenshot                  ${screenshot}`);
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
