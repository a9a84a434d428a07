// What a page shows belongs to its own record and its last reading: a weight
// typed on one animal's card is not there on the next animal's card, a reload
// that fails after a change says so beside the data it could not refresh, and
// a tag search that cannot read the farm says so.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, hostSql } from './steps.mjs';
import { flockApp, toast } from './flock.mjs';
import { eventTexts, openCard } from './events.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();

async function seedEweAndLamb(host) {
  await hostSql(host, 'db_batch', {
    stmts: [
      {
        sql: "INSERT INTO animals (id, code, sex, birth_date, origin, entry_date) VALUES (1, 'S-0001', 'F', '2020-01-01', 'initial', '2024-01-01')",
        params: [],
      },
      {
        sql: "INSERT INTO animals (id, code, sex, birth_date, dam_id, origin, entry_date) VALUES (2, 'S-0002', 'M', '2024-02-01', 1, 'initial', '2024-02-01')",
        params: [],
      },
    ],
  });
}

const renameTable = (host, from, to) => hostSql(host, 'db_batch', { stmts: [{ sql: `ALTER TABLE ${from} RENAME TO ${to}`, params: [] }] });

for (const lang of ['ar', 'fr']) {
  test(`page state in ${lang}: a card's typed weight stays with its animal`, async () => {
    const t = eventTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة الحالة' : 'Ferme des États');
    try {
      const { page, host } = app;
      await seedEweAndLamb(host);
      await openCard(page, t, 'S-0002');
      await page.getByRole('textbox', { name: t.kg }).fill('12,5');
      // The lamb's card links to its dam: her card opens with an empty weight.
      await page.getByRole('link', { name: 'S-0001' }).click();
      await page.getByRole('heading', { name: new RegExp(`${t.animalCard}: S-0001`) }).waitFor();
      await page.waitForFunction(() => document.querySelector('input[name="kg"]')?.value === '');
      await page.getByRole('button', { name: t.addWeight }).click();
      // Nothing was there to save on her: the empty weight is refused, no row written.
      await page.locator('.toasts .toast.err').first().waitFor();
      await eventually(async () => assert.deepEqual(await hostSql(host, 'db_select', { sql: 'SELECT animal_id, kg FROM weights', params: [] }), []));
    } finally {
      await app.stop();
    }
  });

  test(`page state in ${lang}: a failed reload after a change shows its error beside the stale data`, async () => {
    const t = eventTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة التحديث' : 'Ferme du Rechargement');
    try {
      const { page, host } = app;
      await seedEweAndLamb(host);
      await openCard(page, t, 'S-0001');
      // The weight is written; the card's reading of her treatments then fails.
      await renameTable(host, 'treatments', 'treatments_away');
      await page.getByRole('textbox', { name: t.kg }).fill('52');
      await page.getByRole('button', { name: t.addWeight }).click();
      await toast(page, 'ok', t.saved);
      const stale = page.getByRole('alert').filter({ hasText: t.reloadFailed });
      await stale.waitFor();
      // The card it could not refresh is still there, without the new weight.
      await page.getByRole('heading', { name: new RegExp(`${t.animalCard}: S-0001`) }).waitFor();
      await eventually(async () => assert.equal(await page.getByRole('cell', { name: /^\W*52\W/ }).count(), 0));
      // Its retry reads again once the farm can be read.
      await renameTable(host, 'treatments_away', 'treatments');
      await stale.getByRole('button').click();
      await page.getByRole('cell', { name: new RegExp(`^\\W*52\\W+${t.kg}\\W*$`) }).waitFor();
      await stale.waitFor({ state: 'detached' });
    } finally {
      await app.stop();
    }
  });

  test(`page state in ${lang}: a tag search that cannot read the farm says so`, async () => {
    const t = eventTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة البحث' : 'Ferme de la Recherche');
    try {
      const { page, host } = app;
      await seedEweAndLamb(host);
      await renameTable(host, 'animals', 'animals_away');
      const search = page.getByLabel(t.tagSearch);
      await search.fill('MA-1');
      await search.press('Enter');
      // The failure's own words, not "no such tag".
      await page.locator('.toasts .toast.err').filter({ hasNotText: t.tagNotFound }).first().waitFor();
    } finally {
      await app.stop();
    }
  });
}
