// A sync file whose farm name and device are megabytes long, picked on the
// sync page: the host cuts them as it reads the file, so the confirmation
// shows the first 80 characters of each, fits its dialog, and the page goes
// on answering.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { gunzipSync, gzipSync } from 'node:zlib';
import { dictionaries } from './dictionary.mjs';
import { browserForFile, hostSql, newFarm, pickerInLanguage, startApp, texts } from './steps.mjs';
import { STUCK_MS } from '../settle.mjs';

const MiB = 1 << 20;
const cut = (text) => [...text.slice(0, 400)].slice(0, 80).join('');
/** `unit` repeated past `bytes` bytes of UTF-8. */
const longText = (unit, bytes) => unit.repeat(Math.ceil(bytes / Buffer.byteLength(unit)));

const cases = [
  // Words that wrap, and a device with no place to break a line.
  { lang: 'ar', farm: 'ضيعة الراعي', name: longText('ضيعة الجبل الأخضر ', 4 * MiB), device: longText('حاسوب', 3 * MiB) },
  { lang: 'fr', farm: 'Bergerie du Col', name: longText('Bergerie du Col Blanc ', 4 * MiB), device: longText('W', 3 * MiB) },
];

const files = mkdtempSync(join(tmpdir(), 'harvel-sync-long-'));
after(() => rmSync(files, { recursive: true, force: true }));
const browser = await browserForFile();

/** The names of the elements of the page whose content is wider than their box, with both widths. */
const overflowing = (page) =>
  page.evaluate(() =>
    [document.documentElement, ...document.querySelectorAll('.modal, .modal-body, .kv, .kv dd')]
      .filter((el) => el.scrollWidth > el.clientWidth + 1)
      .map((el) => `${el.tagName.toLowerCase()}.${el.className} ${el.scrollWidth}>${el.clientWidth}`),
  );

for (const { lang, farm, name, device } of cases) {
  test(`${lang}: a file with megabytes of farm name and device is shown cut to 80 characters`, async () => {
    const d = dictionaries[lang];
    const app = await startApp(browser);
    try {
      const { page } = app;
      await page.setViewportSize({ width: 1024, height: 680 });
      await pickerInLanguage(page, lang);
      await newFarm(page, lang, farm);
      await page.locator('nav.nav').getByRole('button', { name: d.syncNav }).click();

      const path = join(files, `${lang}.morvasync`);
      await hostSql(app.host, 'sync_export', { path });
      const doc = JSON.parse(gunzipSync(readFileSync(path)).toString('utf8'));
      writeFileSync(path, gzipSync(JSON.stringify({ ...doc, farmName: name, device })));

      await app.host.queueDialogAnswers([path]);
      const peeked = page.waitForResponse((res) => decodeURIComponent(res.url()).endsWith('/ipc/sync_peek'));
      await page.locator('.sync-actions').getByRole('button', { name: '📥 ' + d.syncImport }).click();
      const reply = await (await peeked).json();
      assert.deepEqual([reply.farmName, reply.device], [cut(name), cut(device)]);

      const dialog = page.getByRole('dialog');
      const values = dialog.locator('dl.kv dd');
      await values.first().filter({ hasText: cut(name).trim() }).waitFor();
      assert.deepEqual((await values.allTextContents()).slice(0, 2), [cut(name), `${cut(device)} · ${doc.exportedAt}`]);
      // The time reads left to right whatever the device's direction.
      assert.equal(await values.nth(1).locator('.ltr').textContent(), doc.exportedAt);
      await page
        .waitForFunction(
          () => [...document.querySelectorAll('html, .modal, .modal-body, .kv, .kv dd')].every((el) => el.scrollWidth <= el.clientWidth + 1),
          null,
          { timeout: STUCK_MS },
        )
        .catch(async () => assert.fail(`wider than their box: ${(await overflowing(page)).join(', ')}`));

      // The page still answers: the dialog closes and another page opens.
      await dialog.getByRole('button', { name: d.cancel, exact: true }).click();
      await dialog.waitFor({ state: 'detached' });
      await page.locator('nav.nav').getByRole('button', { name: texts[lang].nav.animals }).click();
      await page.locator('nav.nav [aria-current=page]', { hasText: texts[lang].nav.animals }).waitFor();
    } finally {
      await app.stop();
    }
  });
}
