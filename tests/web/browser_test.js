// The reader's web page in headless Chromium at 720 x 1280: the shelf, opening a book, a page turned by a
// tap, the options bar, a colour scheme, a reload that keeps the place (the IndexedDB data folder), and the downloadable list with a
// book downloaded from the loopback book server and opened (its text needs the font's second file), and a
// novel file dropped on the page, put on the shelf and opened, then searched with a query typed through the
// page's input element and a hit opened; and a book server that cannot be reached.
// Every
// shot of the page's canvas must equal, pixel for pixel, the headless host's screenshot after the same
// steps; the page's own state says which screen it shows.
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

// The dropped novel: three chapters, with characters the page's small face lacks.
const novelName = 'sample-novel.txt';
function novelText() {
  const chapter = (n, title, line) => `第${n}回　${title}\n\n${(line + '\n').repeat(12)}`;
  return '燈下閒話\n\n' +
    chapter('一', '甄士隱夢幻識通靈', '　　此開卷第一回也。作者自云：因曾歷過一番夢幻之後，故將真事隱去。') +
    chapter('二', '賈夫人仙逝揚州城', '　　詩云：一局輸贏料不真，香銷茶盡尚逡巡。欲知目下興衰兆，須問旁觀冷眼人。') +
    chapter('三', '託內兄如海酬訓教', '　　卻說雨村忙回頭看時，不是別人，乃是當日同僚一案參革的張如圭。');
}

function headlessScript(steps, shotDir) {
  const lines = ['wait 1.5'];
  for (const [cmd, ...args] of steps) {
    if (cmd === 'shot') lines.push(`shot ${path.join(shotDir, args[0] + '.png')}`);
    else if (cmd === 'tap') lines.push(`tap ${args[0]} ${args[1]}`);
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
  for (const [cmd, ...args] of steps) {
    if (cmd === 'tap') await lib.tap(page, args[0], args[1]);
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

  // The headless host after the same steps; the second run on the same data folder stands for the reload.
  const hdir = path.join(outDir, 'headless');
  const data = path.join(outDir, 'data', 'headless');
  const serverArgs = ['--set', `bookServerUrl=${url}`];
  lib.runHeadless(exe, data, headlessScript(beforeReload, hdir), serverArgs);
  lib.runHeadless(exe, data, headlessScript(afterReload, hdir), serverArgs);
  lib.runHeadless(exe, path.join(outDir, 'data', 'headless-unreachable'), headlessScript(unreachableSteps, hdir),
    ['--set', `bookServerUrl=${unreachable}`]);

  for (const [name, shot] of Object.entries(shots)) {
    const png = lib.readPng(path.join(hdir, name + '.png'));
    const diff = lib.compare(shot.pixels, png.data, png.width);
    check(png.width === 720 && png.height === 1280 && diff.count === 0,
      `${name}: the canvas equals the headless host's screenshot` +
      (diff.count ? ` (${diff.count} pixels differ, first at ${JSON.stringify(diff.first)}; ` +
        `see ${path.join(outDir, 'page', name + '.png')} and ${path.join(hdir, name + '.png')})` : ''));
  }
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
  check(errors.length === 0, `no script errors or failed requests in the page${errors.length ? ': ' + errors.join(' | ') : ''}`);

  console.log(`${checks - failures.length} passed, ${failures.length} failed`);
  process.exit(failures.length ? 1 : 0);
})().catch((e) => {
  console.error(e);
  console.log(`${checks - failures.length} passed, ${failures.length + 1} failed`);
  process.exit(1);
});
