// What the browser test and the benchmark share: starting Debian's Chromium through playwright-core, the
// page's own state, taps, the canvas pixels, and reading the headless host's PNG screenshots.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const { chromium } = require('playwright-core');

// The Chromium on PATH (or LANTAI_CHROMIUM), never a downloaded one.
function chromiumPath() {
  if (process.env.LANTAI_CHROMIUM) return process.env.LANTAI_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    const p = path.join(dir, 'chromium');
    if (dir && fs.existsSync(p)) return p;
  }
  return null;
}

// Options: a viewport and device scale of another size than the test's 720 x 1280.
async function launch(options = {}) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'lantai-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  // Chromium's sandbox cannot start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: chromiumPath(),
    headless: true,
    args,
    viewport: { width: 720, height: 1280 },
    deviceScaleFactor: 1,
    hasTouch: true,
    isMobile: false,
    ...options,
  });
  const close = async () => {
    await context.close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  };
  return { context, close };
}

// DevTools' presets (bytes a second, milliseconds).
const networks = {
  'Fast 4G': { latency: 60 * 2.75, downloadThroughput: 9 * 1000 * 1000 / 8 * 0.9, uploadThroughput: 1.5 * 1000 * 1000 / 8 * 0.9 },
  'Slow 4G': { latency: 150 * 3.75, downloadThroughput: 1.6 * 1000 * 1000 / 8 * 0.9, uploadThroughput: 750 * 1000 / 8 * 0.9 },
};

function state(page) {
  return page.evaluate(() => window.lantai && JSON.parse(JSON.stringify(window.lantai)));
}

// Waits until the page runs frames on the named screen.
async function waitForScreen(page, name, timeout = 30000) {
  await page.waitForFunction((n) => window.lantai && window.lantai.screen === n && window.lantai.frames > 2,
    name, { timeout, polling: 50 });
}

// A finger's tap: down and up, a frame apart as on the headless host.
async function tap(page, x, y) {
  const cdp = await page.context().newCDPSession(page);
  const point = [{ x, y, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point });
  await waitFrames(page, 2);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await waitFrames(page, 2);
  await cdp.detach();
}

// A finger's swipe from (x1, y1) to (x2, y2) over about `ms`, a move a frame, then it lifts.
async function swipe(page, x1, y1, x2, y2, ms = 250) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: x1, y: y1, id: 1 }] });
  const steps = Math.max(2, Math.round(ms / 33));
  for (let i = 1; i <= steps; ++i) {
    await page.waitForTimeout(ms / steps);
    const t = i / steps;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove',
      touchPoints: [{ x: x1 + (x2 - x1) * t, y: y1 + (y2 - y1) * t, id: 1 }] });
  }
  await waitFrames(page, 1);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await waitFrames(page, 2);
  await cdp.detach();
}

// A finger that goes down and stays; the returned function lifts it.
async function press(page, x, y) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
  return async () => {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await waitFrames(page, 2);
    await cdp.detach();
  };
}

async function waitFrames(page, n) {
  const start = await page.evaluate(() => window.lantai.frames);
  await page.waitForFunction((s) => window.lantai.frames >= s, start + n, { polling: 'raf' });
}

function wait(page, seconds) {
  return page.waitForTimeout(seconds * 1000);
}

// The canvas as RGBA bytes.
async function canvasPixels(page) {
  const b64 = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return Buffer.from(b64, 'base64');
}

// An 8-bit RGB or RGBA PNG (what the headless host writes) as RGBA bytes.
function readPng(file) {
  const buf = fs.readFileSync(file);
  let pos = 8;
  let width = 0, height = 0, colorType = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('latin1', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error(`${file}: not an 8-bit non-interlaced PNG`);
      colorType = data[9];
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    pos += 12 + len;
  }
  const channels = colorType === 6 ? 4 : colorType === 2 ? 3 : 0;
  if (!channels) throw new Error(`${file}: colour type ${colorType} is not RGB or RGBA`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = v & 0xff;
    }
    for (let x = 0; x < width; ++x) {
      out[(y * width + x) * 4] = line[x * channels];
      out[(y * width + x) * 4 + 1] = line[x * channels + 1];
      out[(y * width + x) * 4 + 2] = line[x * channels + 2];
      out[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    prev = line;
  }
  return { width, height, data: out };
}

// Pixels whose colour differs (alpha aside: the page's canvas is opaque), and the first of them.
function compare(a, b, width) {
  let count = 0, first = null;
  for (let i = 0; i < Math.min(a.length, b.length); i += 4) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) {
      if (!first) first = { x: (i / 4) % width, y: Math.floor(i / 4 / width), a: [...a.subarray(i, i + 3)], b: [...b.subarray(i, i + 3)] };
      ++count;
    }
  }
  if (a.length !== b.length) count += Math.abs(a.length - b.length) / 4;
  return { count, first };
}

// Runs the headless host with a script; the shots land in dir.
function runHeadless(exe, dataDir, scriptText, extraArgs, size = '720x1280') {
  const script = path.join(dataDir, '..', `script-${path.basename(dataDir)}-${Date.now()}.txt`);
  fs.writeFileSync(script, scriptText);
  execFileSync(exe, ['--headless', '--size', size, '--language', 'ChineseTraditional', '--data-dir', dataDir,
    '--set', 'developmentBuild=false', ...extraArgs, '--script', script], { stdio: ['ignore', 'ignore', 'pipe'] });
}

module.exports = { chromiumPath, launch, networks, state, waitForScreen, tap, swipe, press, waitFrames, wait, canvasPixels,
  readPng, compare, runHeadless };
