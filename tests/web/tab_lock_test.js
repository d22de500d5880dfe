// Two tabs of the web page on one origin share one data folder in IndexedDB, and only one of them may write
// it. Tab A reads; tab B, opened beside it, waits and says the reader is open in another tab; A imports a
// dropped novel and writes it back; B, idle, must not write its older copy over it. B takes over: A writes
// back, stops and says so, and B starts on what A wrote. Dropped files that cannot be taken (a name such as
// "..", a file larger than the reader takes) are refused with a message and no script error, and a dropped
// file is freed from the page's memory once imported.
//   node tab_lock_test.js PAGE_URL
'use strict';
const lib = require('./lib');

const [url] = process.argv.slice(2);
if (!url) {
  console.error('usage: node tab_lock_test.js PAGE_URL');
  process.exit(2);
}

const failures = [];
let checks = 0;
function check(ok, what) {
  ++checks;
  if (!ok) failures.push(what);
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
}

function novelText() {
  const chapter = (n, line) => `第${n}回　回目\n\n${(line + '\n').repeat(12)}`;
  return '《雙窗記》\n\n' + chapter('一', '　　此開卷第一回也。作者自云：因曾歷過一番夢幻之後，故將真事隱去。') +
    chapter('二', '　　詩云：一局輸贏料不真，香銷茶盡尚逡巡。欲知目下興衰兆，須問旁觀冷眼人。');
}

// As a file manager drops a file on the page.
async function drop(page, name, text, bytes) {
  await page.evaluate(([name, text, bytes]) => {
    const data = new DataTransfer();
    data.items.add(new File([bytes ? new Uint8Array(bytes) : text], name, { type: 'text/plain' }));
    const canvas = document.getElementById('canvas');
    canvas.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, [name, text, bytes || 0]);
}

// The reading history as IndexedDB holds it (the data folder's settings.json, as the page last wrote it).
function storedHistory(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/data');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const get = open.result.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get('/data/settings.json');
      get.onerror = () => reject(get.error);
      get.onsuccess = () => {
        if (!get.result) return resolve([]);
        const settings = JSON.parse(new TextDecoder().decode(get.result.contents));
        resolve(JSON.parse(settings.readedBooks || '[]'));
      };
    };
  }));
}

const tabState = (page) => page.evaluate(() => window.lantaiTab && window.lantaiTab.state);
const noticeText = (page) => page.evaluate(() => {
  const box = document.getElementById('lantai-tab');
  return box ? box.textContent : '';
});

(async () => {
  const errors = [];
  const logs = [];
  const { context, close } = await lib.launch();
  try {
    const a = await context.newPage();
    a.on('pageerror', (e) => errors.push(`A: ${e.message}`));
    a.on('console', (m) => logs.push(m.text()));
    await a.goto(`${url}/?language=ChineseTraditional`);
    await lib.waitForScreen(a, 'BookStore');
    check(await tabState(a) === 'owner', 'the first tab owns the data folder');

    const b = await context.newPage();
    b.on('pageerror', (e) => errors.push(`B: ${e.message}`));
    await b.goto(`${url}/?language=ChineseTraditional`);
    await b.waitForFunction(() => window.lantaiTab && window.lantaiTab.state === 'waiting', null, { timeout: 30000 });
    await lib.wait(b, 1);
    check(await b.evaluate(() => !window.lantai), 'the second tab does not start the reader');
    check((await noticeText(b)).includes('Lantai is open in another tab'), 'the second tab says the reader is open in another tab');

    // A imports a novel and writes it back; B stays idle long enough to have written its copy three times.
    await a.bringToFront();
    await drop(a, 'twotabs.txt', novelText());
    await a.waitForFunction(() => window.lantai.droppedFiles === 0 && window.lantai.syncs > 0, null, { timeout: 30000 });
    const synced = (await lib.state(a)).syncs;
    await a.waitForFunction((s) => window.lantai.syncs >= s + 2, synced, { timeout: 10000 });
    await lib.wait(a, 4);
    check((await storedHistory(a)).includes('twotabs'), 'the book A imported is still in the stored data folder after 4 s beside B');
    check((await lib.state(a)).droppedFiles === 0, 'the dropped file is freed once imported');

    // Files the page will not take: refused with a message, no uncaught error.
    await drop(a, '..', novelText());
    await drop(a, 'huge.txt', '', 129 << 20);
    await lib.wait(a, 2);
    check(logs.some((l) => l.includes('.. not imported: not a name a file can have')), 'a drop named ".." is refused with a message');
    check(logs.some((l) => l.includes('huge.txt not imported: larger than 128 MiB: not read')), 'a drop larger than the reader takes is refused unread');

    // B takes over: A writes back and stops; B starts on what A wrote.
    await b.bringToFront();
    await b.click('#lantai-take-over');
    await a.waitForFunction(() => window.lantaiTab.state === 'yielded', null, { timeout: 10000 });
    await lib.waitForScreen(b, 'BookStore');
    check(await tabState(b) === 'owner', 'the second tab owns the data folder after taking over');
    check((await noticeText(a)).includes('Lantai moved to another tab'), 'the first tab says it stopped');
    const stopped = (await lib.state(a)).syncs;
    await lib.wait(a, 2.5);
    check((await lib.state(a)).syncs === stopped, 'the first tab writes nothing after it stopped');
    await lib.wait(b, 2);
    check((await storedHistory(b)).includes('twotabs'), 'the second tab started on the data folder the first wrote');
  } finally {
    await close();
  }
  check(errors.length === 0, `no script errors in the pages${errors.length ? ': ' + errors.join(' | ') : ''}`);
  console.log(`${checks - failures.length} passed, ${failures.length} failed`);
  process.exit(failures.length ? 1 : 0);
})().catch((e) => {
  console.error(e);
  console.log(`${checks - failures.length} passed, ${failures.length + 1} failed`);
  process.exit(1);
});
