// First run in each language: the picker with its new-farm form, a farm
// created, the setup form passed, and the main layout with the document's
// language, direction, theme and title.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { browserForFile, documentState, pickerInLanguage, startApp, texts } from './steps.mjs';
import { dictionaries } from './dictionary.mjs';
import { eventually } from '../settle.mjs';

// One browser for both languages; each language has its own devhost, data folder and origin.
const chrome = await browserForFile();

for (const [lang, farmName] of [
  ['ar', 'ضيعة الأمل'],
  ['fr', 'Ferme du Sud'],
]) {
  const t = texts[lang];

  describe(`first run in ${lang}`, () => {
    let app;
    let page;

    before(async () => {
      app = await startApp(chrome);
      page = app.page;
    });
    after(() => app?.stop());

    test('the picker opens in Arabic with the light theme, titled after the brand', async () => {
      await page.getByRole('heading', { name: texts.ar.chooseFarm }).waitFor();
      await eventually(async () => assert.deepEqual(await documentState(page), { lang: 'ar', dir: 'rtl', theme: 'light', title: 'Harvel — Farm' }));
      const field = page.getByLabel(texts.ar.firstFarmName);
      await eventually(async () => assert.ok(await field.evaluate((e) => e === document.activeElement), 'the name field has the focus'));
    });

    test('the picker in the chosen language shows the first-farm form and the import button', async () => {
      await pickerInLanguage(page, lang);
      await eventually(async () => assert.deepEqual(await documentState(page), { lang, dir: t.dir, theme: 'light', title: 'Harvel — Farm' }));
      const picker = page.locator('.setup');
      await eventually(async () => assert.deepEqual(await picker.evaluate((e) => [e.lang, e.dir]), [lang, t.dir]));
      await eventually(async () => assert.equal(await page.getByLabel(t.firstFarmName).getAttribute('maxlength'), '40'));
      await eventually(async () => assert.equal(await page.locator('.farm-picker .farm-item').count(), 0));
      await eventually(async () => assert.equal(await page.getByRole('button', { name: t.importFarm }).isEnabled(), true));
      // With no farm yet the form cannot be cancelled.
      await eventually(async () => assert.equal(await page.locator('.farm-form').getByRole('button').count(), 1));
    });

    test('creating a farm leads to the setup form, prefilled, in the same language', async () => {
      await page.getByLabel(t.firstFarmName).fill(farmName);
      await page.getByRole('button', { name: t.createFarm }).click();
      await page.getByRole('heading', { name: t.welcome }).waitFor();
      const form = page.locator('.setup-card');
      await eventually(async () => assert.equal(await form.getByRole('button', { name: t.language, exact: true }).getAttribute('aria-pressed'), 'true'));
      await eventually(async () => assert.equal(await form.getByLabel(t.farmName).inputValue(), farmName));
      await eventually(async () => assert.equal(await form.getByLabel(t.targetEwes).inputValue(), '1000'));
      await eventually(async () => assert.deepEqual(await documentState(page), { lang, dir: t.dir, theme: 'light', title: `${farmName} — Farm` }));
    });

    test('a target refused in the form\'s other language reads in that language alone', async () => {
      const other = texts[lang === 'ar' ? 'fr' : 'ar'];
      const words = dictionaries[lang === 'ar' ? 'fr' : 'ar'];
      const form = page.locator('.setup-card');
      await form.getByRole('button', { name: other.language, exact: true }).click();
      await form.getByLabel(other.targetEwes).fill('450,50');
      await form.getByRole('button', { name: other.start, exact: true }).click();
      const refusal = page.locator('.toast', { hasText: words.err_field_whole.replace('{field}', words.targetEwes) });
      await refusal.waitFor();
      // It reads in its own language's direction, whatever the page's.
      assert.equal(await refusal.evaluate((e) => getComputedStyle(e).direction), lang === 'ar' ? 'ltr' : 'rtl');
      await form.getByRole('button', { name: t.language, exact: true }).click();
      await form.getByLabel(t.targetEwes).waitFor();
    });

    test('passing the setup form shows the main layout on the dashboard', async () => {
      await page.getByLabel(t.targetEwes).fill('300');
      await page.getByRole('button', { name: t.start, exact: true }).click();
      const sidebar = page.locator('aside.sidebar');
      await sidebar.waitFor();
      await eventually(async () => assert.equal(await sidebar.locator('.brand-name').textContent(), farmName));
      await eventually(async () => assert.match(await sidebar.locator('.brand-sub').textContent(), / 300 🐑$/));
      await eventually(async () => assert.equal(await page.locator('nav.nav button').count(), 14));
      await eventually(async () => assert.equal(await page.locator('nav.nav [aria-current=page]').count(), 1));
      await eventually(async () => assert.equal(await page.locator('nav.nav button').first().getAttribute('aria-current'), 'page'));
      await eventually(async () => assert.equal(await page.getByRole('button', { name: t.back }).count(), 0));
      await eventually(async () => assert.deepEqual(await documentState(page), { lang, dir: t.dir, theme: 'light', title: `${farmName} — Farm` }));
    });
  });
}
