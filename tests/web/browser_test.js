// The reader's web page in headless Chromium at 720 x 1280: the shelf, opening a book, a page turned by a
// tap, the options bar, a colour scheme, a reload that keeps the place (the IndexedDB data folder), and the
// downloadable list with a book downloaded from the loopback book server and opened (its text needs pieces
// of the font), and a novel file dropped on the page, put on the shelf and opened, then searched with a
// query typed through the page's input element and a hit opened; and a book server that cannot be reached.
// Then as a phone (390 x 844 at three device pixels, fingers through the DevTools protocol): the first load
// at Fast 4G with its loading bar, swipes and a finger held in a side zone, a reload straight after the
// turns, rotation, a flicked chapter index, a tap on a slider's groove, the browser's back, the file
// chooser, installability and an offline reload.
// Every shot of the page's canvas must equal, pixel for pixel, the headless host's screenshot after the
// same steps (but for a flick's glide, which runs by each host's own frame times); the page's own state
// says which screen it shows.
//   node browser_test.js PAGE_URL LANTAI_EXE OUT_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const lib = require('./lib');

const [url, exe, outDir] = process.argv.slice(2);
if (!url || !exe || !outDir) {
  console.error('usage: node browser_test.js PAGE_URL LANTAI_EXE OUT_DIR');
  process.exit(2);
}

// The same steps for both hosts: [command, ...args]; "shot NAME" takes a picture; "sleep" is real time on
// the headless host too (where "wait" is frame time), for transfers to finish.
const cover = [114, 218];  // the first book's cover on the shelf
const searchButton = [50, 1152];  // the search button of the options bar's tools row
const searchQuery = '真事隐去';  // the dropped novel has 真事隱去 on twelve lines of its first chapter
const beforeReload = [
  ['shot', 'shelf'],
  ['tap', ...cover], ['wait', 4], ['shot', 'page'],
  ['tap', 650, 1000], ['wait', 1.5], ['shot', 'page-turned'],
  ['tap', 360, 400], ['wait', 1], ['shot', 'options-bar'],
  ['tap', 360, 1240], ['wait', 1], ['tap', 492, 1155], ['wait', 1], ['shot', 'scheme3-panel'],
  ['tap', 360, 400], ['wait', 1], ['shot', 'scheme3-page'],
];
const afterReload = [
  ['shot', 'reload-shelf'],
  ['tap', ...cover], ['wait', 4], ['shot', 'reload-page'],
  // home, then the downloadable list and the second card (the book not yet on the device)
  ['tap', 360, 400], ['wait', 1], ['tap', 110, 1240], ['wait', 2],
  ['tap', 166, 1220], ['sleep', 1], ['wait', 2], ['shot', 'downloadable'],
  ['tap', 114, 560], ['sleep', 1], ['wait', 3], ['shot', 'downloaded'],
  ['tap', 114, 560], ['wait', 4], ['font'], ['wait', 1], ['shot', 'downloaded-book'],
  // home, then a novel file dropped on the page goes onto the shelf and opens
  ['tap', 360, 400], ['wait', 1], ['tap', 110, 1240], ['wait', 2],
  ['drop'], ['sleep', 1], ['wait', 3], ['shot', 'dropped-shelf'],
  ['tap', ...cover], ['wait', 4], ['shot', 'dropped-book'],
  // the bar's search button; a query in Simplified typed through the page's input element (an input
  // method's composition, then its result), Enter, the list, and its first hit opened
  ['tap', 360, 400], ['wait', 1], ['tap', ...searchButton], ['wait', 1],
  ['type', searchQuery], ['key', 'enter'], ['wait', 1], ['shot', 'search-list'],
  ['tap', 360, 206], ['wait', 1.5], ['shot', 'search-hit'],
];

// A loopback port nothing listens on (the discard port; connections are refused).
const unreachable = 'http://127.0.0.1:9';
const unreachableSteps = [['tap', 166, 1220], ['sleep', 2], ['wait', 1], ['shot', 'unreachable']];

// A book in Simplified characters, whose marks take the Simplified forms: with the language in the address,
// the page loads the small face with those forms before its first frame; with the language set otherwise
// (where the page does not look), the reader fetches that face before its first screen.
const simplifiedSteps = (name) => [['tap', ...cover], ['wait', 4], ['shot', name]];
const simplifiedRuns = [
  { name: 'simplified-page', query: '?language=ChineseSimplified' },
  { name: 'simplified-set-page', query: '?set=language=ChineseSimplified' },
];

// The phone: 390 x 844 CSS pixels at three device pixels, touch, fingers through the DevTools protocol.
// Positions are CSS pixels (the headless host at 1170 x 2532 takes them times three). 'hold' puts a finger
// down and keeps it there (the page must not turn yet), 'release' lifts it (the headless host taps there);
// 'reload' loads the page anew at once (the place must have been written on the turn and on leaving);
// 'back' is the browser's back; 'rotate' turns the phone; 'import' picks the novel in the shelf's file
// chooser.
const phoneCover = [62, 155];
const phoneImport = [307, 21];
const phoneCentre = [195, 422];
const phoneIndexButton = [128, 817];
const phoneTextButton = [263, 817];
const phoneFontGroove = [301, 698];  // right of the knob, short of the large A
const phoneBefore = [
  ['shot', 'phone-shelf'],
  ['tap', ...phoneCover], ['wait', 4], ['shot', 'phone-page'],
  ['swipe', 300, 250, 60, 260], ['wait', 1.5], ['shot', 'phone-swiped'],
  ['swipe', 300, 250, 60, 260], ['wait', 1.5],
  ['swipe', 60, 250, 300, 260], ['wait', 1.5], ['shot', 'phone-swiped-back'],
  ['hold', 360, 650], ['wait', 1], ['shot', 'phone-held'], ['release', 360, 650], ['wait', 1.5],
  ['shot', 'phone-released'],
];
const phoneAfter = [
  ['tap', ...phoneCover], ['wait', 4], ['shot', 'phone-reopened'],
  ['rotate', 844, 390], ['wait', 2], ['shot', 'phone-landscape-page'],
  ['rotate', 390, 844], ['wait', 2], ['shot', 'phone-upright-page'],
  // The chapter index flicked glides on after the finger lifts, then stops; the back key closes it.
  ['tap', ...phoneCentre], ['wait', 1], ['tap', ...phoneIndexButton], ['wait', 1],
  ['swipe', 195, 600, 195, 400, 100], ['shot', 'phone-flicked'], ['wait', 0.4], ['shot', 'phone-gliding'],
  ['wait', 3], ['shot', 'phone-glided'], ['wait', 0.5], ['shot', 'phone-glide-stopped'],
  ['key', 'back'], ['wait', 1],
  // A tap on the font slider's groove puts the knob there, and the page takes the size.
  ['tap', ...phoneCentre], ['wait', 1], ['tap', ...phoneTextButton], ['wait', 1], ['shot', 'phone-text-panel'],
  ['tap', ...phoneFontGroove], ['wait', 1.5], ['shot', 'phone-font-tapped'],
  ['tap', ...phoneCentre], ['wait', 1],
  ['back'], ['wait', 2], ['shot', 'phone-back-shelf'],
  ['import'], ['sleep', 1], ['wait', 3], ['tap', 5, 10], ['wait', 1], ['shot', 'phone-imported'],
  ['tap', ...phoneCover], ['wait', 4], ['shot', 'phone-imported-book'], ['back'], ['wait', 2],
  ['rotate', 844, 390], ['wait', 2], ['shot', 'phone-landscape-shelf'],
  ['rotate', 390, 844], ['wait', 2],
];

// The dropped novel: three chapters, with characters the page's small face lacks.
const novelName = 'sample-novel.txt';
function novelText() {
  const chapter = (n, title, line) => `第${n}回　${title}\n\n${(line + '\n').repeat(12)}`;
  return '燈下閒話\n\n' +
    chapter('一', '甄士隱夢幻識通靈', '　　此開卷第一回也。作者自云：因曾歷過一番夢幻之後，故將真事隱去。') +
    chapter('二', '賈夫人仙逝揚州城', '　　詩云：一局輸贏料不真，香銷茶盡尚逡巡。欲知目下興衰兆，須問旁觀冷眼人。') +
    chapter('三', '託內兄如海酬訓教', '　　卻說雨村忙回頭看時，不是別人，乃是當日同僚一案參革的張如圭。');
}

function headlessScript(steps, shotDir, scale = 1) {
  const lines = ['wait 1.5'];
  const at = (x, y) => `${Math.round(x * scale)} ${Math.round(y * scale)}`;
  for (const [cmd, ...args] of steps) {
    if (cmd === 'shot') lines.push(`shot ${path.join(shotDir, args[0] + '.png')}`);
    else if (cmd === 'tap' || cmd === 'release') lines.push(`tap ${at(args[0], args[1])}`);
    else if (cmd === 'swipe') lines.push(`drag ${at(args[0], args[1])} ${at(args[2], args[3])} ${(args[4] || 250) / 1000}`);
    else if (cmd === 'rotate') lines.push(`resize ${at(args[0], args[1])}`);
    else if (cmd === 'back') lines.push('key browserback');
    else if (cmd === 'import') lines.push(`drop ${path.join(outDir, novelName)}`);
    else if (cmd === 'drop') lines.push(`drop ${path.join(outDir, novelName)}`);
    else if (cmd === 'wait') lines.push(`wait ${args[0]}`);
    else if (cmd === 'sleep') lines.push(`sleep ${args[0]}`);
    else if (cmd === 'type') lines.push(`type ${args[0]}`);
    else if (cmd === 'key') lines.push(`key ${args[0]}`);
  }
  return lines.join('\n') + '\n';
}

const failures = [];
let checks = 0;
function check(ok, what) {
  ++checks;
  if (!ok) failures.push(what);
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
}

// As a file manager drops a file: a drop event carrying it, on the canvas.
async function dropNovel(page) {
  await page.evaluate(([name, text]) => {
    const data = new DataTransfer();
    data.items.add(new File([text], name, { type: 'text/plain' }));
    const canvas = document.getElementById('canvas');
    canvas.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
    canvas.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, [novelName, novelText()]);
}

// Typing as a phone's input method does it into the focused input element: a composition of Latin
// letters first (the element's value holds them meanwhile), then the characters chosen in its place; the
// Enter that follows may come in the same frame.
async function typeIntoEntry(page, text) {
  await page.waitForFunction(() => getComputedStyle(document.getElementById('text-entry')).display !== 'none');
  await page.focus('#text-entry');
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.imeSetComposition', { text: 'zhenshi', selectionStart: 7, selectionEnd: 7 });
  await lib.waitFrames(page, 2);
  await cdp.send('Input.insertText', { text });
  await cdp.detach();
}

const keyNames = { enter: 'Enter', back: 'Escape', up: 'ArrowUp', down: 'ArrowDown' };

async function runSteps(page, steps, shots) {
  await lib.waitForScreen(page, 'BookStore');
  await lib.wait(page, 1.5);
  let lift = null;
  for (const [cmd, ...args] of steps) {
    if (cmd === 'tap') await lib.tap(page, args[0], args[1]);
    else if (cmd === 'swipe') await lib.swipe(page, ...args);
    else if (cmd === 'hold') lift = await lib.press(page, args[0], args[1]);
    else if (cmd === 'release') await lift();
    else if (cmd === 'rotate') await page.setViewportSize({ width: args[0], height: args[1] });
    else if (cmd === 'back') await page.goBack({ waitUntil: 'commit' }).catch(() => {});
    else if (cmd === 'import') {
      const [chooser] = await Promise.all([page.waitForEvent('filechooser', { timeout: 5000 }),
        lib.tap(page, ...phoneImport)]);
      shots.chooser = { multiple: chooser.isMultiple(),
        accept: await chooser.element().getAttribute('accept') };
      await chooser.setFiles(path.join(outDir, novelName));
    }
    else if (cmd === 'wait' || cmd === 'sleep') await lib.wait(page, args[0]);
    else if (cmd === 'drop') await dropNovel(page);
    else if (cmd === 'type') await typeIntoEntry(page, args[0]);
    else if (cmd === 'key') await page.keyboard.press(keyNames[args[0]]);
    else if (cmd === 'font')
      await page.waitForFunction(() => window.lantai.moreFont === 'ready', null, { timeout: 30000 });
    else if (cmd === 'shot') {
      shots[args[0]] = { pixels: await lib.canvasPixels(page), state: await lib.state(page) };
      await page.screenshot({ path: path.join(outDir, 'page', args[0] + '.png') });
    }
  }
}

// The response headers of a GET that accepts gzip.
function fetchHeaders(address) {
  return new Promise((resolve, reject) => {
    require('http').get(address, { headers: { 'Accept-Encoding': 'gzip' } }, (res) => {
      res.resume();
      resolve(res.headers);
    }).on('error', reject);
  });
}

(async () => {
  fs.rmSync(outDir, { recursive: true, force: true });
  for (const d of ['page', 'headless', 'data']) fs.mkdirSync(path.join(outDir, d), { recursive: true });
  fs.writeFileSync(path.join(outDir, novelName), novelText());

  const shots = {};
  const errors = [];
  const { context, close } = await lib.launch();
  try {
    const page = await context.newPage();
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('requestfailed', (r) => errors.push(`${r.url()}: ${r.failure().errorText}`));
    await page.goto(`${url}/?language=ChineseTraditional`);
    await runSteps(page, beforeReload, shots);

    // The place and the scheme reach IndexedDB within a second or two; then the page is loaded anew.
    const synced = (await lib.state(page)).syncs;
    await page.waitForFunction((s) => window.lantai.syncs >= s + 2, synced, { timeout: 10000 });
    await page.reload();
    await runSteps(page, afterReload, shots);
    check(shots['downloaded-book'].state.screen === 'Book', 'the downloaded book opens on the reading screen');
    check(shots['page'].state.screen === 'Book' && shots['shelf'].state.screen === 'BookStore',
      'the shelf and the reading screen are the screens shown');
    check(shots['shelf'].state.moreFont === 'none', 'the shelf needs no more of the font than the page ships');
    check(shots['dropped-book'].state.screen === 'Book', 'the dropped novel opens on the reading screen');
    check(lib.compare(shots['dropped-book'].pixels, shots['search-list'].pixels, 720).count > 100000 &&
      lib.compare(shots['search-list'].pixels, shots['search-hit'].pixels, 720).count > 100000,
    'the typed query searched the book and its first hit opened');
    const entry = await page.evaluate(() => {
      const e = document.getElementById('text-entry');
      return { display: getComputedStyle(e).display, value: e.value };
    });
    check(entry.value === searchQuery && entry.display === 'none',
      'the input element took the input method\'s text, and goes once the search list is closed');
  } finally {
    await close();
  }

  // A book server that cannot be reached: the list says so (a fresh browser profile, a fresh data folder).
  const second = await lib.launch();
  try {
    const page = await second.context.newPage();
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(`${url}/?language=ChineseTraditional&set=bookServerUrl=${encodeURIComponent(unreachable)}`);
    await runSteps(page, unreachableSteps, shots);
  } finally {
    await second.close();
  }

  for (const run of simplifiedRuns) {
    const browser = await lib.launch({ locale: 'zh-TW' });
    try {
      const page = await browser.context.newPage();
      page.on('pageerror', (e) => errors.push(e.message));
      const cores = [];
      page.on('request', (r) => { if (/lantai-core/.test(r.url())) cores.push(r.url().replace(/^.*\//, '')); });
      await page.goto(`${url}/${run.query}`);
      await runSteps(page, simplifiedSteps(run.name), shots);
      shots[run.name].cores = cores;
      shots[run.name].foreseen = await page.evaluate(() => window.LANTAI_CORE);
    } finally {
      await browser.close();
    }
  }

  // The phone, from another site: a fresh profile.
  const phone = await lib.launch({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true,
    locale: 'zh-TW' });
  const consoleTypes = {};
  try {
    const page = await phone.context.newPage();
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => {
      const kind = /^\[info\]/.test(m.text()) ? 'info' : /^\[error\]/.test(m.text()) ? 'error' : null;
      if (kind) (consoleTypes[kind] = consoleTypes[kind] || new Set()).add(m.type());
    });
    await page.goto('about:blank');
    // The first load at Fast 4G, the loading view watched every animation frame until it goes.
    await page.addInitScript(() => {
      window.lantaiLoadingSeen = [];
      const sample = () => {
        const view = document.getElementById('loading');
        const status = document.getElementById('status');
        const bar = document.getElementById('bar');
        if (view && status && bar) {
          window.lantaiLoadingSeen.push({ width: parseFloat(bar.style.width) || 0, text: status.textContent,
            lines: status.getClientRects().length, fits: view.scrollWidth <= view.clientWidth });
        }
        if (!window.lantai || !window.lantai.frames) requestAnimationFrame(sample);
      };
      requestAnimationFrame(sample);
    });
    const net = await page.context().newCDPSession(page);
    await net.send('Network.enable');
    await net.send('Network.emulateNetworkConditions', { offline: false, ...lib.networks['Fast 4G'] });
    await page.goto(`${url}/?language=ChineseTraditional`);
    await lib.waitForScreen(page, 'BookStore', 60000);
    shots.loadingSeen = await page.evaluate(() => window.lantaiLoadingSeen);
    await net.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1,
      uploadThroughput: -1 });
    await net.detach();
    await runSteps(page, phoneBefore, shots);
    await page.reload();  // at once: the turns are in the data folder already
    await runSteps(page, phoneAfter, shots);
    shots.phoneScreens = { back: shots['phone-back-shelf'].state.screen, landscape: shots['phone-landscape-page'].state.screen };
    // Back on the shelf leaves the page as any site would: no entries of ours are left to trap it.
    await page.goBack({ waitUntil: 'commit' }).catch(() => {});
    shots.leftTo = page.url();
    await page.goForward({ waitUntil: 'load' }).catch(() => {});

    // Installable, then offline: the page opens from the service worker with the shelf, and the imported
    // novel reads.
    await page.goto(`${url}/?language=ChineseTraditional`);
    await lib.waitForScreen(page, 'BookStore');
    await page.evaluate(() => navigator.serviceWorker.ready);
    const cdp = await page.context().newCDPSession(page);
    shots.installability = (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors;
    shots.manifest = await cdp.send('Page.getAppManifest');
    await cdp.detach();
    shots.files = await page.evaluate(() => window.LANTAI_FILES);
    await phone.context.setOffline(true);
    await page.reload();
    await lib.waitForScreen(page, 'BookStore');
    await lib.wait(page, 1.5);
    await lib.tap(page, ...phoneCover);
    await lib.waitForScreen(page, 'Book');
    await lib.wait(page, 4);
    shots.offline = { pixels: await lib.canvasPixels(page), state: await lib.state(page) };
    await page.screenshot({ path: path.join(outDir, 'page', 'phone-offline.png') });
    await phone.context.setOffline(false);
  } finally {
    await phone.close();
  }

  // The headless host after the same steps; the second run on the same data folder stands for the reload.
  const hdir = path.join(outDir, 'headless');
  const data = path.join(outDir, 'data', 'headless');
  const serverArgs = ['--set', `bookServerUrl=${url}`];
  lib.runHeadless(exe, data, headlessScript(beforeReload, hdir), serverArgs);
  lib.runHeadless(exe, data, headlessScript(afterReload, hdir), serverArgs);
  lib.runHeadless(exe, path.join(outDir, 'data', 'headless-unreachable'), headlessScript(unreachableSteps, hdir),
    ['--set', `bookServerUrl=${unreachable}`]);

  for (const run of simplifiedRuns)
    lib.runHeadless(exe, path.join(outDir, 'data', `headless-${run.name}`), headlessScript(simplifiedSteps(run.name), hdir),
      [...serverArgs, '--language', 'ChineseSimplified']);

  const pdata = path.join(outDir, 'data', 'headless-phone');
  lib.runHeadless(exe, pdata, headlessScript(phoneBefore, hdir, 3), serverArgs, '1170x2532');
  lib.runHeadless(exe, pdata, headlessScript(phoneAfter, hdir, 3), serverArgs, '1170x2532');

  const sizes = { 'phone-landscape-page': [2532, 1170], 'phone-landscape-shelf': [2532, 1170] };
  for (const [name, shot] of Object.entries(shots)) {
    // A flick's glide runs by the frames' real times, which differ between the two hosts.
    if (!shot || !shot.pixels || ['phone-held', 'offline', 'phone-flicked', 'phone-gliding', 'phone-glided',
      'phone-glide-stopped'].includes(name)) continue;
    const png = lib.readPng(path.join(hdir, name + '.png'));
    const diff = lib.compare(shot.pixels, png.data, png.width);
    const [ew, eh] = sizes[name] || (name.startsWith('phone') ? [1170, 2532] : [720, 1280]);
    check(png.width === ew && png.height === eh && diff.count === 0,
      `${name}: the canvas equals the headless host's screenshot` +
      (diff.count ? ` (${diff.count} pixels differ, first at ${JSON.stringify(diff.first)}; ` +
        `see ${path.join(outDir, 'page', name + '.png')} and ${path.join(hdir, name + '.png')})` : ''));
  }
  const foreseen = shots['simplified-page'];
  const gated = shots['simplified-set-page'];
  check(foreseen.state.screen === 'Book' && foreseen.foreseen === 'fonts/lantai-core-hans.otf' &&
    foreseen.cores.length === 1 && /^lantai-core-hans\./.test(foreseen.cores[0]),
  `with Simplified in the address the page loads only the small face with the Simplified forms (${
    JSON.stringify(foreseen.cores)})`);
  check(gated.state.screen === 'Book' && gated.foreseen === 'fonts/lantai-core.otf' &&
    gated.cores.length === 2 && /^lantai-core-hans\./.test(gated.cores[1]),
  `with Simplified set where the page does not look, the reader fetches the face with those forms before its first screen (${
    JSON.stringify(gated.cores)})`);
  check(lib.compare(foreseen.pixels, gated.pixels, 720).count === 0,
    'a book in Simplified characters is drawn alike either way (and as the headless host draws it, above)');
  // Across the reload: the book opens at the page it was left on and in its scheme, as its header (chapter
  // title and page number in the scheme's colours) shows; the body is laid out afresh, and is checked
  // against the headless host above.
  const header = (shot) => shot.pixels.subarray(0, 720 * 64 * 4);
  check(lib.compare(header(shots['scheme3-page']), header(shots['reload-page']), 720).count === 0 &&
    lib.compare(header(shots['page']), header(shots['reload-page']), 720).count > 0,
  'after the reload the book opens at the page it was left on, in its scheme');
  const turned = lib.compare(shots['page'].pixels, shots['page-turned'].pixels, 720);
  check(turned.count > 1000, 'the tap turned the page');
  const scheme = lib.compare(shots['options-bar'].pixels, shots['scheme3-panel'].pixels, 720);
  check(scheme.count > 100000, 'the scheme changed the page colours');
  // The phone.
  const same = (a, b) => lib.compare(shots[a].pixels, shots[b].pixels, 1170).count === 0;
  check(!same('phone-page', 'phone-swiped') && same('phone-swiped', 'phone-swiped-back'),
    'a swipe to the left turns to the next page, one to the right back');
  check(same('phone-swiped-back', 'phone-held') && !same('phone-held', 'phone-released'),
    'a finger held in the side zone turns nothing until it lifts, then the page turns');
  // The chapter title of a page, left of its page number: 600 x 120 device pixels at the top.
  const title = (name, width) => {
    const rows = [];
    for (let y = 0; y < 120; ++y) rows.push(shots[name].pixels.subarray(y * width * 4, (y * width + 600) * 4));
    return Buffer.concat(rows);
  };
  const sameTitle = (a, b) => lib.compare(title(a, 1170), title(b, 1170), 600).count === 0;
  // A chapter typeset over frames breaks its pages a line apart from one typeset at once: the page that
  // holds the first character read may be the one before (the headless host reopens the same one).
  check(sameTitle('phone-released', 'phone-reopened') && !sameTitle('phone-page', 'phone-reopened'),
    'reloaded at once after the turns (into the next chapter), the book reopens where it was left');
  check(shots['phone-landscape-page'].pixels.length === 2532 * 1170 * 4 &&
    (same('phone-reopened', 'phone-upright-page') || sameTitle('phone-reopened', 'phone-upright-page')),
  'turned, the page fills the landscape screen; upright again it shows the same place');
  check(!same('phone-flicked', 'phone-gliding') && !same('phone-gliding', 'phone-glided') &&
    same('phone-glided', 'phone-glide-stopped'), 'the flicked chapter index glides on after the finger lifts, then stops');
  // The knob under the tapped point, the page in a larger size.
  const pixelAt = (name, [x, y]) => shots[name].pixels[(y * 3 * 1170 + x * 3) * 4];
  const bodyOf = (name) => shots[name].pixels.subarray(0, 1170 * 1900 * 4);
  check(pixelAt('phone-text-panel', phoneFontGroove) < 60 && pixelAt('phone-font-tapped', phoneFontGroove) > 120 &&
    lib.compare(bodyOf('phone-text-panel'), bodyOf('phone-font-tapped'), 1170).count > 10000,
  "a tap on the font slider's groove moved its knob there and set the page in that size");
  const seen = shots.loadingSeen || [];
  const widths = seen.map((s) => s.width);
  check(seen.length > 0 && seen.every((s) => s.text === '載入中…' && s.lines === 1 && s.fits) &&
    widths.some((w) => w > 5 && w < 95) && widths.every((w, i) => i === 0 || w >= widths[i - 1]),
  `the first load shows 載入中… on one line and a bar of the bytes arrived, rising (${seen.length} frames, ${
    JSON.stringify(widths.filter((w, i) => i % 10 === 0))})`);
  check(shots.phoneScreens.back === 'BookStore', "the browser's back in the reader goes to the shelf");
  check(shots.leftTo === 'about:blank', `back on the shelf leaves the page (went to ${shots.leftTo})`);
  check(shots.chooser && shots.chooser.multiple && shots.chooser.accept === '.txt,text/plain',
    `the shelf's import control opens the file chooser for text files, several at once (${JSON.stringify(shots.chooser)})`);
  check(shots['phone-imported'].state.screen === 'BookStore', 'the chosen novel comes onto the shelf');
  check(Array.isArray(shots.installability) && shots.installability.length === 0,
    `the page is installable (${JSON.stringify(shots.installability)})`);
  check(shots.offline.state.screen === 'Book' &&
    lib.compare(shots.offline.pixels, shots['phone-imported-book'].pixels, 1170).count === 0,
  'offline, the page opens with the shelf and the imported novel reads as it did online');
  check(consoleTypes.info && [...consoleTypes.info].every((t) => t === 'info') && consoleTypes.error &&
    [...consoleTypes.error].every((t) => t === 'error'), `log lines go to console.info and console.error by level (${
    JSON.stringify(Object.fromEntries(Object.entries(consoleTypes).map(([k, v]) => [k, [...v]])))})`);
  const headers = await fetchHeaders(`${url}/`);
  const wasm = await fetchHeaders(`${url}/${shots.files['lantai.wasm'].url}`);
  check(/no-cache/.test(headers['cache-control'] || '') &&
    wasm['cache-control'] === 'public, max-age=31536000, immutable' && wasm['content-encoding'] === 'gzip' &&
    Number(wasm['content-length']) > 0,
  `index.html is asked for again each time, the versioned code kept for a year and sent compressed with its length (${
    JSON.stringify({ page: headers['cache-control'], wasm })})`);

  const pieces = Object.entries(shots.files).filter(([name]) => /^fonts\/lantai-(piece|book)-/.test(name));
  check(pieces.length > 10 && pieces.every(([, v]) => v.bytes <= 200 * 1000),
    `the rest of the font comes in pieces of at most 200 KB (${pieces.length} pieces, the largest ${
      Math.max(...pieces.map(([, v]) => v.bytes))} bytes)`);
  const used = shots['downloaded-book'].state.fontPieces;
  check(used.loaded >= 1 && used.loaded * 4 <= pieces.length && used.coming === 0,
    `the downloaded book needed a small part of the font's pieces (${JSON.stringify(used)} of ${pieces.length})`);

  check(errors.length === 0, `no script errors or failed requests in the page${errors.length ? ': ' + errors.join(' | ') : ''}`);

  console.log(`${checks - failures.length} passed, ${failures.length} failed`);
  process.exit(failures.length ? 1 : 0);
})().catch((e) => {
  console.error(e);
  console.log(`${checks - failures.length} passed, ${failures.length + 1} failed`);
  process.exit(1);
});
