// An edit form shows a stored figure whole and saves what the farmer did not
// touch exactly as stored, read back from the farm's own rows: figures of 16
// and 17 significant digits that the form shows rounded to 15, a price with a
// third decimal, and estimated birth dates shown as ages in months, through a
// change of name or notes; a feed rate of 0,3 saved again, a feed type's kg
// per unit and minimum stock through a change of its notes. A Save of a form
// left untouched (the ewe's, the feed type's) leaves every column
// of the row as stored, its time of change included, so that it cannot
// outrank another copy's edit at the next sync.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, hostSql } from './steps.mjs';
import { flockApp, toast } from './flock.mjs';
import { eventTexts, openCard, openMenu, scalar } from './events.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();

const NOISY = 0.1 + 0.2;
const WEIGHT = 3.538061778061092;
const KG = 112 / 3;
const MIN = 8 / 3;
const ANIMAL = 'SELECT code, name, notes, birth_date, birth_date_estimated, purchase_price, birth_weight FROM animals ORDER BY code';

/** The whole months from a day to today, as the age field counts them. */
function monthsSince(day) {
  const [y, m, d] = day.split('-').map(Number);
  const now = new Date();
  return 12 * (now.getFullYear() - y) + (now.getMonth() + 1 - m) - (now.getDate() < d ? 1 : 0);
}

for (const lang of ['fr', 'ar']) {
  const t = eventTexts[lang];

  test(`edit forms in ${lang}: untouched figures and estimated birth dates are kept as stored`, async () => {
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة الكسور' : 'Ferme des Décimales');
    try {
      const { page, host } = app;
      // Two estimated birth dates, so that one at least is not on today's day of the month.
      const animals = [
        ['S-0001', 'born', '2023-03-10', null, NOISY, WEIGHT],
        ['S-0002', 'purchased', '2022-05-20', 1234.567, null, null],
      ];
      await hostSql(host, 'db_batch', {
        stmts: [
          ...animals.map(([code, origin, birth, price, noisy, weight]) => ({
            sql: "INSERT INTO animals (code, sex, birth_date, birth_date_estimated, origin, entry_date, purchase_price, birth_weight) VALUES (?, 'F', ?, 1, ?, '2024-01-01', ?, ?)",
            params: [code, birth, origin, price ?? noisy, weight],
          })),
          {
            sql: "INSERT INTO feed_types (name, unit, kg_per_unit, min_stock, rate_qty, rate_period, auto_until) VALUES ('Orge', 'sack', ?, ?, ?, 'day', date('now', 'localtime'))",
            params: [KG, MIN, NOISY],
          },
        ],
      });
      const stored = await hostSql(host, 'db_select', { sql: ANIMAL, params: [] });
      assert.deepEqual(
        stored.map((a) => [a.birth_date, a.purchase_price, a.birth_weight]),
        [['2023-03-10', NOISY, WEIGHT], ['2022-05-20', 1234.567, null]],
      );

      // The lamb: the weight shown to 15 digits, the age in months; only the name changes.
      await openCard(page, t, 'S-0001');
      await page.getByRole('button', { name: `✏️ ${t.edit}` }).click();
      let form = page.getByRole('dialog', { name: `${t.edit} S-0001` });
      await eventually(async () => assert.equal(await form.getByRole('textbox', { name: t.birthWeight }).inputValue(), '3,53806177806109'));
      assert.equal(await form.getByRole('textbox', { name: t.ageMonths }).inputValue(), String(monthsSince('2023-03-10')));
      assert.equal(await form.getByRole('textbox', { name: t.purchasePrice }).count(), 0);
      await form.getByRole('textbox', { name: t.name, exact: true }).fill('Zina');
      await form.getByRole('textbox', { name: t.name, exact: true }).press('Enter');
      await form.waitFor({ state: 'detached' });
      await toast(page, 'ok', t.saved);
      const rows = () => hostSql(host, 'db_select', { sql: ANIMAL, params: [] });
      await eventually(async () => assert.deepEqual((await rows())[0], { ...stored[0], name: 'Zina' }));

      // The ewe bought: a price of three decimals, the age in months; only the notes change.
      await openCard(page, t, 'S-0002');
      await page.getByRole('button', { name: `✏️ ${t.edit}` }).click();
      form = page.getByRole('dialog', { name: `${t.edit} S-0002` });
      await eventually(async () => assert.equal(await form.getByRole('textbox', { name: t.purchasePrice }).inputValue(), '1234,567'));
      assert.equal(await form.getByRole('textbox', { name: t.ageMonths }).inputValue(), String(monthsSince('2022-05-20')));
      await form.getByRole('textbox', { name: t.notes }).fill('vue');
      await form.getByRole('button', { name: t.save, exact: true }).click();
      await form.waitFor({ state: 'detached' });
      await eventually(async () => assert.deepEqual(await rows(), [{ ...stored[0], name: 'Zina' }, { ...stored[1], notes: 'vue' }]));

      await openMenu(page, t.feed);
      const card = page.locator('.feed-card', { hasText: 'Orge' });
      await card.getByRole('button', { name: new RegExp(`⚙ ${t.autoUse}`) }).click();
      const rate = page.getByRole('dialog', { name: t.useFeed });
      const qty = rate.getByRole('textbox', { name: new RegExp(`^${t.avgUse}`) });
      await eventually(async () => assert.equal(await qty.inputValue(), '0,3'));
      await rate.getByRole('button', { name: t.save, exact: true }).click();
      await rate.waitFor({ state: 'detached' });
      await toast(page, 'ok', t.saved);
      await eventually(async () => assert.equal(await scalar(host, 'SELECT rate_qty FROM feed_types'), NOISY));

      await page.locator('.page-head').getByRole('button', { name: `🏷 ${t.feedTypes}` }).click();
      const types = page.getByRole('dialog', { name: t.feedTypes });
      await types.getByRole('button', { name: t.edit }).click();
      const kg = types.getByRole('textbox', { name: new RegExp(`^${t.kgPerUnit}`) });
      const min = types.getByRole('textbox', { name: new RegExp(`^${t.minStock}`) });
      await eventually(async () => assert.deepEqual([await kg.inputValue(), await min.inputValue()], ['37,3333333333333', '2,66666666666667']));
      await types.getByRole('textbox', { name: t.notes }).fill('grange');
      await types.getByRole('button', { name: t.save, exact: true }).click();
      await eventually(async () =>
        assert.deepEqual(await hostSql(host, 'db_select', { sql: 'SELECT notes, kg_per_unit, min_stock, rate_qty FROM feed_types', params: [] }), [
          { notes: 'grange', kg_per_unit: KG, min_stock: MIN, rate_qty: NOISY },
        ]),
      );
    } finally {
      await app.stop();
    }
  });

  test(`edit forms in ${lang}: a Save of an untouched form leaves the stored row as it was`, async () => {
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة الحفظ' : 'Ferme du Regard');
    try {
      const { page, host } = app;
      await hostSql(host, 'db_batch', {
        stmts: [
          {
            sql: "INSERT INTO animals (code, sex, name, breed, birth_date, origin, entry_date, purchase_price, notes) VALUES ('S-0001', 'F', 'Saadia', 'Sardi', '2022-05-20', 'purchased', '2024-01-01', 1200.5, 'calme')",
            params: [],
          },
          { sql: "INSERT INTO feed_types (name, unit, kg_per_unit, min_stock) VALUES ('Orge', 'sack', 50, 4)", params: [] },
          // An earlier time on every row, so that any rewrite would show.
          { sql: "UPDATE animals SET mtime = 5, updated_at = '2024-01-01 08:00:00'", params: [] },
          { sql: 'UPDATE feed_types SET mtime = 5', params: [] },
        ],
      });
      const read = async () => ({
        animal: await hostSql(host, 'db_select', { sql: 'SELECT * FROM animals', params: [] }),
        type: await hostSql(host, 'db_select', { sql: 'SELECT * FROM feed_types', params: [] }),
        audit: await scalar(host, 'SELECT COUNT(*) FROM audit_log'),
      });
      const stored = await read();
      assert.equal(stored.animal[0].mtime, 5);

      await openCard(page, t, 'S-0001');
      await page.getByRole('button', { name: `✏️ ${t.edit}` }).click();
      const form = page.getByRole('dialog', { name: `${t.edit} S-0001` });
      await eventually(async () => assert.equal(await form.getByRole('textbox', { name: t.purchasePrice }).inputValue(), '1200,5'));
      await form.getByRole('button', { name: t.save, exact: true }).click();
      await form.waitFor({ state: 'detached' });
      await toast(page, 'ok', t.saved);

      await openMenu(page, t.feed);
      await page.locator('.page-head').getByRole('button', { name: `🏷 ${t.feedTypes}` }).click();
      const types = page.getByRole('dialog', { name: t.feedTypes });
      await types.getByRole('button', { name: t.edit }).click();
      await eventually(async () => assert.equal(await types.getByRole('textbox', { name: new RegExp(`^${t.kgPerUnit}`) }).inputValue(), '50'));
      await types.getByRole('button', { name: t.save, exact: true }).click();
      await toast(page, 'ok', t.saved);

      assert.deepEqual(await read(), stored);
    } finally {
      await app.stop();
    }
  });
}
