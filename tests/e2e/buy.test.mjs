// The buying page in each language: a purchase dated tomorrow refused with
// nothing written, then a ewe bought with two lambs at foot, landing on
// her card, and the form blank again.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, hostSql } from './steps.mjs';
import { flockApp, flockTexts, localDay, openPage, toast } from './flock.mjs';
import { eventTexts, fieldRefusal } from './events.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();

const select = (host, sql) => hostSql(host, 'db_select', { sql, params: [] });

for (const lang of ['ar', 'fr']) {
  test(`buying page in ${lang}: a ewe with two lambs at foot`, async () => {
    const t = flockTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة الشراء' : 'Ferme des Achats');
    try {
      const { page, host } = app;
      await openPage(page, lang, 'buy');
      await page.getByRole('heading', { name: t.buyTitle }).waitFor();
      await page.getByRole('textbox', { name: t.totalPrice }).fill('2400');
      await page.getByRole('checkbox', { name: t.withLamb }).check();
      await page.getByRole('button', { name: t.addLamb }).click();
      await page.getByRole('group', { name: `${t.lamb} 2` }).getByRole('button', { name: '♂' }).click();
      await page.getByRole('group', { name: `${t.lamb} 2` }).getByRole('textbox', { name: t.lambAge }).fill('10');

      await page.getByLabel(t.date, { exact: true }).fill(localDay(1));
      await page.getByRole('button', { name: t.save }).click();
      await toast(page, 'err', fieldRefusal(eventTexts[lang], 'future', t.date));
      await eventually(async () => assert.deepEqual(await select(host, 'SELECT (SELECT COUNT(*) FROM animals) + (SELECT COUNT(*) FROM purchases) + (SELECT COUNT(*) FROM expenses) AS n'), [{ n: 0 }]));

      await page.getByLabel(t.date, { exact: true }).fill(localDay(0));
      await page.getByRole('button', { name: t.save }).click();
      await toast(page, 'ok', t.buyDone);
      // Her card's route: the buying form is gone, the menu marks the flock and back returns here.
      await page.getByRole('heading', { name: t.buyTitle }).waitFor({ state: 'detached' });
      await page.locator('nav.nav [aria-current=page]', { hasText: t.nav.animals }).waitFor();

      const animals = await select(host, 'SELECT code, sex, origin, dam_id, purchase_price, birth_date, birth_date_estimated AS e FROM animals ORDER BY id');
      assert.deepEqual(animals, [
        { code: 'S-0001', sex: 'F', origin: 'purchased', dam_id: null, purchase_price: 2400, birth_date: animals[0].birth_date, e: 1 },
        { code: 'S-0002', sex: 'F', origin: 'purchased', dam_id: 1, purchase_price: 0, birth_date: localDay(-15), e: 1 },
        { code: 'S-0003', sex: 'M', origin: 'purchased', dam_id: 1, purchase_price: 0, birth_date: localDay(-10), e: 1 },
      ]);
      await eventually(async () => assert.deepEqual(await select(host, "SELECT amount, category, source_type FROM expenses"), [
        { amount: 2400, category: 'animals', source_type: 'purchase' },
      ]));

      await openPage(page, lang, 'buy');
      await eventually(async () => assert.equal(await page.getByRole('textbox', { name: t.totalPrice }).inputValue(), ''));
      await eventually(async () => assert.equal(await page.getByRole('checkbox', { name: t.withLamb }).isChecked(), false));
    } finally {
      await app.stop();
    }
  });
}
