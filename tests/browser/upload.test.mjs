// Uploading through the listing page's own form in a real browser: a file chosen in the form
// arrives in the folder with its exact name and bytes, the answering page lists it, and with
// a site password the browser is refused without credentials and served with them.
//
//   node upload.test.mjs <build dir>

import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser, makeTempFolder, runChecks, startLintarod } from './lib.mjs';

const buildDir = path.resolve(process.argv[2] ?? 'build');
const home = makeTempFolder('lintaro-upload-browser-');
const inbox = path.join(home, 'share', 'inbox');
fs.mkdirSync(inbox, { recursive: true });

const tree = {
  title: 'Home',
  children: [{ title: 'Inbox', path: inbox, allowUpload: 1 }],
};

// Bytes that look like the form's own delimiters, so that a search that stops early or a
// copy that loses a piece shows in the stored file.
function awkwardBytes(size) {
  const bytes = crypto.randomBytes(size);
  Buffer.from('\r\n------WebKitFormBoundary\r\n\r\n--').copy(bytes, Math.floor(size / 3));
  return bytes;
}

// Chooses `file` ({ name, buffer }) in the page's upload form, submits it and waits for the
// page that answers.
async function uploadThroughForm(page, folderUrl, file) {
  await page.goto(folderUrl);
  await page.locator('input[type=file]').setInputFiles({
    name: file.name,
    mimeType: 'application/octet-stream',
    buffer: file.buffer,
  });
  const [response] = await Promise.all([
    page.waitForResponse((r) => r.request().method() === 'POST'),
    page.locator('input[type=submit]').click(),
  ]);
  await page.waitForLoadState('load');
  return response;
}

async function assertStoredAndListed(page, response, folderUrl, file) {
  assert.equal(response.status(), 200);
  assert.equal(page.url(), folderUrl, 'the answer is the folder page itself');
  assert.equal(await page.getByRole('link', { name: file.name, exact: true }).count(), 1);
  assert.deepEqual(fs.readFileSync(path.join(inbox, file.name)), file.buffer);
  // The answering page's form posts to the same folder again.
  assert.equal(await page.locator('form[enctype="multipart/form-data"]').count(), 1);
}

const servers = [];
const browsers = [];

async function main() {
  const open = await startLintarod({ buildDir, home: path.join(home, 'open'), tree });
  servers.push(open);
  const browser = await launchBrowser();
  browsers.push(browser);
  const folderUrl = `${open.url}Inbox/`;
  const page = browser.page;

  const odd = { name: 'R&D "draft" + 50% Grüße 日本.bin', buffer: awkwardBytes(3 << 20) };
  const checks = [
    [
      'a chosen file is stored with its exact name and bytes and listed',
      async () => {
        const response = await uploadThroughForm(page, folderUrl, odd);
        await assertStoredAndListed(page, response, folderUrl, odd);
      },
    ],
    [
      'a second upload of that name replaces the file',
      async () => {
        const again = { name: odd.name, buffer: awkwardBytes(1000) };
        const response = await uploadThroughForm(page, folderUrl, again);
        await assertStoredAndListed(page, response, folderUrl, again);
        assert.deepEqual(
          fs.readdirSync(inbox).filter((n) => n !== odd.name),
          [],
          'no other file, temporary or partial, is left in the folder',
        );
      },
    ],
    [
      'an empty file is stored empty',
      async () => {
        const empty = { name: 'empty.txt', buffer: Buffer.alloc(0) };
        const response = await uploadThroughForm(page, folderUrl, empty);
        await assertStoredAndListed(page, response, folderUrl, empty);
      },
    ],
  ];

  const guarded = await startLintarod({
    buildDir,
    home: path.join(home, 'guarded'),
    tree,
    settings: { Password: 'open:sesame' },
  });
  servers.push(guarded);
  const guardedUrl = `${guarded.url}Inbox/`;
  checks.push(
    [
      'with a password the browser is refused without credentials',
      async () => {
        // Headless Chromium cancels the login prompt, so the navigation itself fails; the
        // challenge that caused it is what the server answered.
        const answered = page.waitForResponse((r) => r.url() === guardedUrl);
        const navigation = await page.goto(guardedUrl).catch((error) => error);
        const response = await answered;
        assert.equal(response.status(), 401);
        assert.match(response.headers()['www-authenticate'] ?? '', /^Basic realm="Lintaro"$/);
        if (!(navigation instanceof Error)) {
          assert.equal(navigation.status(), 401, 'no page is served');
        }
        assert.equal(await page.getByRole('link').count(), 0, 'nothing of the share is shown');
      },
    ],
    [
      'and served, upload included, with them',
      async () => {
        const visitor = await launchBrowser({
          httpCredentials: { username: 'visitor', password: 'open:sesame' },
        });
        browsers.push(visitor);
        const file = { name: 'with password.txt', buffer: awkwardBytes(5000) };
        const response = await uploadThroughForm(visitor.page, guardedUrl, file);
        await assertStoredAndListed(visitor.page, response, guardedUrl, file);
      },
    ],
  );
  return runChecks(checks);
}

let failed = 1;
try {
  failed = await main();
} catch (error) {
  console.log(`not ok - set-up\n  ${error?.stack ?? error}`);
} finally {
  for (const browser of browsers) await browser.close().catch(() => {});
  for (const server of servers) {
    const status = await server.stop().catch(() => null);
    if (status !== 0) console.log(`# lintarod ended with status ${status}`);
  }
  fs.rmSync(home, { recursive: true, force: true });
}
process.exit(failed === 0 ? 0 : 1);
