// The listing pages in a real browser: the root page of lintarod, a virtual and a real folder
// reached through their links, every thumbnail loaded at 80 x 80, and files with awkward
// names downloaded through their links with their exact bytes.
//
//   node listing_pages.test.mjs <build dir>

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser, makePng, makeTempFolder, runChecks, startLintarod } from './lib.mjs';

const buildDir = path.resolve(process.argv[2] ?? 'build');

// Names that a raw page would break: '+' decodes as a space, '&' ends the path, '%' starts an
// escape, '#' starts a fragment, markup would run as markup.
const oddFiles = {
  'a+b.txt': Buffer.from('plus sign\n'),
  'a&b.txt': Buffer.from('ampersand\r\n'),
  '50%.txt': Buffer.from([0x35, 0x30, 0x25, 0x00, 0xff, 0x0a]),
  '#1.txt': Buffer.from('number one'),
  'café.txt': Buffer.from('caf\u00e9 au lait', 'utf8'),
  '<img src=x onerror=alert(1)>.txt': Buffer.from('not markup'),
};

const home = makeTempFolder();
const filesFolder = path.join(home, 'share', 'files');
const albumFolder = path.join(home, 'share', 'album');
fs.mkdirSync(path.join(filesFolder, 'sub folder'), { recursive: true });
fs.mkdirSync(albumFolder, { recursive: true });
for (const [name, bytes] of Object.entries(oddFiles)) {
  fs.writeFileSync(path.join(filesFolder, name), bytes);
}
fs.writeFileSync(path.join(filesFolder, '.hidden.txt'), 'hidden');
fs.writeFileSync(path.join(filesFolder, 'sub folder', 'inner.txt'), 'inner');
fs.writeFileSync(path.join(filesFolder, 'landscape.png'), makePng(1024, 768));
fs.writeFileSync(path.join(filesFolder, 'strip.png'), makePng(100, 30));
fs.writeFileSync(path.join(filesFolder, 'Icon.PNG'), makePng(16, 16));
fs.writeFileSync(path.join(albumFolder, 'photo one.png'), makePng(300, 400));

const tree = {
  title: 'Home',
  children: [
    {
      title: 'Album & friends',
      children: [
        { title: 'photo one.png', path: path.join(albumFolder, 'photo one.png') },
        { title: 'photo.jpg', path: path.join(albumFolder, 'photo.jpg') },
        { title: 'Withdrawn', path: path.join(albumFolder, 'photo one.png'), shared: 0 },
      ],
    },
    { title: 'Files', path: filesFolder },
  ],
};

let server;
let browser;
const dialogs = [];

async function thumbnailSizes(page) {
  await page.waitForFunction(() =>
    [...document.querySelectorAll('img.tn')].every((img) => img.complete),
  );
  return page.$$eval('img.tn', (images) =>
    images.map((img) => `${img.getAttribute('src')} ${img.naturalWidth}x${img.naturalHeight}`),
  );
}

function clickAndWaitForLoad(page, locator) {
  return Promise.all([page.waitForEvent('load'), locator.click()]);
}

async function main() {
  browser = await launchBrowser();
  const { page } = browser;
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    dialog.dismiss().catch(() => {});
  });
  // A JPEG for the album, made by the browser's own encoder.
  const jpeg = await page.evaluate(() => {
    const canvas = document.createElement('canvas');
    canvas.width = 640;
    canvas.height = 480;
    const context = canvas.getContext('2d');
    context.fillStyle = '#3060c0';
    context.fillRect(0, 0, 640, 480);
    return canvas.toDataURL('image/jpeg', 0.9).split(',')[1];
  });
  fs.writeFileSync(path.join(albumFolder, 'photo.jpg'), Buffer.from(jpeg, 'base64'));

  server = await startLintarod({ buildDir, home, tree, settings: { EnableTN: 1 } });

  return runChecks([
    [
      'root page links the virtual and the real folder',
      async () => {
        const response = await page.goto(server.url);
        assert.equal(response.status(), 200);
        assert.equal(await page.title(), 'Lintaro');
        assert.equal(await page.locator('table.bluetable a').count(), 2);
        await page.getByRole('link', { name: 'Album & friends', exact: true }).waitFor();
        await page.getByRole('link', { name: 'Files', exact: true }).waitFor();
      },
    ],
    [
      'virtual folder shows its shared image children as 80 x 80 thumbnails',
      async () => {
        await page.goto(server.url);
        await clickAndWaitForLoad(
          page,
          page.getByRole('link', { name: 'Album & friends', exact: true }),
        );
        assert.equal(new URL(page.url()).pathname, '/Album%20%26%20friends/');
        assert.deepEqual(await thumbnailSizes(page), [
          'photo%20one.png?tn 80x80',
          'photo.jpg?tn 80x80',
        ]);
        assert.equal(await page.locator('table.bluetable').count(), 0, 'no table of rows');
        await page.getByRole('link', { name: 'Home', exact: true }).waitFor();
      },
    ],
    [
      'real folder lists folders and files and shows its images as 80 x 80 thumbnails',
      async () => {
        await page.goto(server.url);
        await clickAndWaitForLoad(page, page.getByRole('link', { name: 'Files', exact: true }));
        assert.equal(new URL(page.url()).pathname, '/Files/');
        const sizes = await thumbnailSizes(page);
        assert.deepEqual(sizes.sort(), [
          'Icon.PNG?tn 80x80',
          'landscape.png?tn 80x80',
          'strip.png?tn 80x80',
        ]);
        const names = await page.$$eval('table.bluetable a', (links) =>
          links.map((a) => a.textContent),
        );
        assert.equal(names[0], 'sub folder', 'folders come first');
        assert.deepEqual(names.slice(1).sort(), Object.keys(oddFiles).sort());
        // The markup-like name is text: the only images are the thumbnails, no script ran.
        assert.equal(await page.locator('img').count(), 3);
        assert.deepEqual(dialogs, []);
      },
    ],
    [
      'a subfolder opens in a new window',
      async () => {
        await page.goto(new URL('/Files/', server.url).href);
        const [popup] = await Promise.all([
          browser.context.waitForEvent('page'),
          page.getByRole('link', { name: 'sub folder', exact: true }).click(),
        ]);
        await popup.waitForLoadState('load');
        assert.equal(new URL(popup.url()).pathname, '/Files/sub%20folder/');
        await popup.getByRole('link', { name: 'inner.txt', exact: true }).waitFor();
        await popup.close();
      },
    ],
    ...Object.entries(oddFiles).map(([name, bytes]) => [
      `file ${name} downloads through its link with its exact bytes`,
      async () => {
        await page.goto(new URL('/Files/', server.url).href);
        const link = page.getByRole('link', { name, exact: true });
        // The browser resolves the link itself; fetched from the page, so the bytes are the
        // ones the link delivers (a navigation would hand them over decoded as text).
        const { href, status, body } = await link.evaluate(async (a) => {
          const response = await fetch(a.href);
          const array = new Uint8Array(await response.arrayBuffer());
          return { href: a.href, status: response.status, body: Array.from(array) };
        });
        assert.equal(status, 200, href);
        assert.equal(decodeURIComponent(new URL(href).pathname), `/Files/${name}`);
        assert.deepEqual(Buffer.from(body), bytes);
      },
    ]),
  ]);
}

let failed = 1;
try {
  failed = await main();
} catch (error) {
  console.log(`not ok - set-up\n  ${error?.stack ?? error}`);
} finally {
  await browser?.close().catch(() => {});
  const status = await server?.stop().catch(() => null);
  if (server && status !== 0) console.log(`# lintarod ended with status ${status}`);
  fs.rmSync(home, { recursive: true, force: true });
}
process.exit(failed === 0 ? 0 : 1);
