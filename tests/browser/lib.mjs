// Shared pieces of the browser tests: a private lintarod on a share tree written here, and
// headless Chromium with a fresh profile. Everything talks to 127.0.0.1 only.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

// A folder of its own below the system's temporary folder, removed by cleanUp().
export function makeTempFolder(prefix = 'lintaro-browser-') {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// --- share data file ---------------------------------------------------------------------

// One string of the data file in its 16-bit form: FF FE FF, the length in code units, then
// the UTF-16LE code units.
function encodeString(text) {
  const units = Buffer.from(text, 'utf16le');
  const count = units.length / 2;
  let length;
  if (count < 0xff) {
    length = Buffer.from([count]);
  } else if (count < 0xfffe) {
    length = Buffer.alloc(3);
    length[0] = 0xff;
    length.writeUInt16LE(count, 1);
  } else {
    length = Buffer.alloc(7);
    length[0] = 0xff;
    length.writeUInt16LE(0xffff, 1);
    length.writeUInt32LE(count, 3);
  }
  return Buffer.concat([Buffer.from([0xff, 0xfe, 0xff]), length, units]);
}

function int32(value) {
  const b = Buffer.alloc(4);
  b.writeInt32LE(value, 0);
  return b;
}

// A share item: { title, path?, isVirtual?, shared?, allowUpload?, children? }. Items with a
// path are disk-backed unless isVirtual is given.
function encodeItem(item) {
  const children = item.children ?? [];
  return Buffer.concat([
    encodeString(item.title),
    int32(item.isVirtual ?? (item.path ? 0 : 1)),
    encodeString(item.path ?? ''),
    int32(item.shared ?? 1),
    int32(item.allowUpload ?? 0),
    int32(children.length),
    ...children.map(encodeItem),
  ]);
}

export function writeShareTree(dataHome, root) {
  const folder = path.join(dataHome, 'Lintaro');
  fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(folder, 'Lintaro.dat'), encodeItem(root), { mode: 0o600 });
}

export function writeSettings(configHome, settings) {
  const folder = path.join(configHome, 'BRANTHOLMEN');
  fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  const lines = ['[Settings]', ...Object.entries(settings).map(([k, v]) => `${k}=${v}`), ''];
  fs.writeFileSync(path.join(folder, 'Lintaro.conf'), lines.join('\n'), { mode: 0o600 });
}

// --- test pictures -----------------------------------------------------------------------

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function pngChunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// An opaque RGB PNG of the given size with a colour gradient.
export function makePng(width, height) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bits per sample
  header[9] = 2; // RGB
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    const row = y * (width * 3 + 1);
    for (let x = 0; x < width; x++) {
      rows[row + 1 + x * 3] = (x * 255) / width;
      rows[row + 2 + x * 3] = (y * 255) / height;
      rows[row + 3 + x * 3] = 128;
    }
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk('IHDR', header),
    pngChunk('IDAT', zlib.deflateSync(rows)),
    pngChunk('IEND', Buffer.alloc(0)),
  ]);
}

// --- lintarod ------------------------------------------------------------------------------

// Starts buildDir/bin/lintarod on a free port with private XDG folders below `home`, the
// share tree `tree` and the settings `settings`. Resolves to { url, stop }.
export async function startLintarod({ buildDir, home, tree, settings = {} }) {
  const configHome = path.join(home, 'config');
  const dataHome = path.join(home, 'data');
  writeShareTree(dataHome, tree);
  writeSettings(configHome, settings);
  const child = spawn(path.join(buildDir, 'bin', 'lintarod'), ['--port', '0'], {
    env: {
      PATH: process.env.PATH,
      HOME: home,
      XDG_CONFIG_HOME: configHome,
      XDG_DATA_HOME: dataHome,
      TMPDIR: os.tmpdir(),
      LINTARO_SSDP: 'off',
    },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
  let timer;
  const firstLine = new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once('line', (line) => resolve(line.trim()));
    child.once('exit', (code) => reject(new Error(`lintarod ended early with status ${code}`)));
    timer = setTimeout(() => reject(new Error('lintarod printed no address within 30 s')), 30000);
  }).finally(() => clearTimeout(timer));
  let url;
  try {
    url = await firstLine;
  } catch (error) {
    child.kill('SIGKILL');
    throw error;
  }
  if (!/^http:\/\/(127\.0\.0\.1|\[::1\]):\d+\/$/.test(url)) {
    child.kill('SIGKILL');
    throw new Error(`unexpected address line from lintarod: ${url}`);
  }
  async function stop() {
    if (child.exitCode !== null) return child.exitCode;
    child.kill('SIGTERM');
    const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
    const code = await exited;
    clearTimeout(timer);
    return code;
  }
  return { url, stop };
}

// --- browser ------------------------------------------------------------------------------

// Debian's headless Chromium with a new empty profile. Resolves to { context, page, close }.
// `contextOptions` go to the context as they are (for example httpCredentials).
export async function launchBrowser(contextOptions = {}) {
  const userDataDir = makeTempFolder('lintaro-chromium-');
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
    timeout: 60000,
    ...contextOptions,
  });
  const page = context.pages()[0] ?? (await context.newPage());
  // Generous: the tests share two cores with builds and other suites.
  page.setDefaultTimeout(30000);
  async function close() {
    await context.close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  }
  return { context, page, close };
}

// Runs the named checks in order, prints each result and sets the exit status.
export async function runChecks(checks) {
  let failed = 0;
  for (const [name, check] of checks) {
    try {
      await check();
      console.log(`ok - ${name}`);
    } catch (error) {
      failed++;
      console.log(`not ok - ${name}\n  ${String(error?.stack ?? error).replace(/\n/g, '\n  ')}`);
    }
  }
  return failed;
}
