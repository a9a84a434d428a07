// Exporting a sync file to a folder that is gone (a key pulled out after the
// dialog): the toast says so in the page's language, the system's text as details.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { dictionaries } from './dictionary.mjs';
import { appForFile, newFarm, pickerInLanguage, switchFarm } from './steps.mjs';

const files = mkdtempSync(join(tmpdir(), 'harvel-export-'));
after(() => rmSync(files, { recursive: true, force: true }));
const app = await appForFile();
const { page } = app;

for (const lang of ['fr', 'ar']) {
  test(`an export to a vanished folder is refused in the page's words (${lang})`, async () => {
    const d = dictionaries[lang];
    if (lang === 'ar') await switchFarm(page, 'fr');
    await pickerInLanguage(page, lang);
    await newFarm(page, lang, `Export ${lang}`);
    await page.locator('nav.nav').getByRole('button', { name: d.syncNav }).click();
    const target = join(files, 'gone', `farm-${lang}.morvasync`);
    await app.host.queueDialogAnswers([target]);
    // The other language's toast may still be on screen: this one is the next.
    const errors = page.locator('.toast.err');
    const before = await errors.count();
    await page.getByRole('button', { name: '📤 ' + d.syncExport }).click();
    await page.waitForFunction((n) => document.querySelectorAll('.toast.err').length > n, before);
    assert.equal(await errors.last().textContent(), `${d.sysErr_notFound}\n${d.errDetails}: \u2068No such file or directory (os error 2)\u2069`);
    assert.equal(existsSync(join(files, 'gone')), false);
  });
}
