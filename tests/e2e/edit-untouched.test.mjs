// An edit form shows a stored figure whole and saves the figures the farmer
// did not touch exactly as stored: a lamb's birth weight of 3,538 kg through
// a change of name, a feed rate of 0,125 a day saved again, a feed type's kg
// per unit and minimum stock through a change of its notes.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, hostSql } from './steps.mjs';
import { flockApp, toast } from './flock.mjs';
import { eventTexts, openCard, openMenu, scalar } from './events.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();

for (const lang of ['fr', 'ar']) {
  const t = eventTexts[lang];

  test(`edit forms in ${lang}: untouched decimals are kept as stored`, async () => {
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة الكسور' : 'Ferme des Décimales');
    try {
      const { page, host } = app;
      await hostSql(host, 'db_batch', {
        stmts: [
          { sql: "INSERT INTO animals (code, sex, birth_date, origin, entry_date, birth_weight) VALUES ('S-0001', 'F', '2025-02-01', 'born', '2025-02-01', 3.538)", params: [] },
          {
            sql: "INSERT INTO feed_types (name, unit, kg_per_unit, min_stock, rate_qty, rate_period, auto_until) VALUES ('Orge', 'sack', 37.125, 2.125, 0.125, 'day', date('now', 'localtime'))",
            params: [],
          },
        ],
      });

      await openCard(page, t, 'S-0001');
      await page.getByRole('button', { name: `✏️ ${t.edit}` }).click();
      const form = page.getByRole('dialog', { name: `${t.edit} S-0001` });
      const weight = form.getByRole('textbox', { name: t.birthWeight });
      await eventually(async () => assert.equal(await weight.inputValue(), '3,538'));
      await form.getByRole('textbox', { name: t.name, exact: true }).fill('Zina');
      await form.getByRole('button', { name: t.save, exact: true }).click();
      await form.waitFor({ state: 'detached' });
      await eventually(async () => assert.deepEqual(await hostSql(host, 'db_select', { sql: 'SELECT name, birth_weight FROM animals', params: [] }), [{ name: 'Zina', birth_weight: 3.538 }]));

      await openMenu(page, t.feed);
      const card = page.locator('.feed-card', { hasText: 'Orge' });
      await card.getByRole('button', { name: new RegExp(`⚙ ${t.autoUse}`) }).click();
      const rate = page.getByRole('dialog', { name: t.useFeed });
      const qty = rate.getByRole('textbox', { name: new RegExp(`^${t.avgUse}`) });
      await eventually(async () => assert.equal(await qty.inputValue(), '0,125'));
      await rate.getByRole('button', { name: t.save, exact: true }).click();
      await rate.waitFor({ state: 'detached' });
      await toast(page, 'ok', t.saved);
      await eventually(async () => assert.equal(await scalar(host, 'SELECT rate_qty FROM feed_types'), 0.125));

      await page.locator('.page-head').getByRole('button', { name: `🏷 ${t.feedTypes}` }).click();
      const types = page.getByRole('dialog', { name: t.feedTypes });
      await types.getByRole('button', { name: t.edit }).click();
      const kg = types.getByRole('textbox', { name: new RegExp(`^${t.kgPerUnit}`) });
      const min = types.getByRole('textbox', { name: new RegExp(`^${t.minStock}`) });
      await eventually(async () => assert.deepEqual([await kg.inputValue(), await min.inputValue()], ['37,125', '2,125']));
      await types.getByRole('textbox', { name: t.notes }).fill('grange');
      await types.getByRole('button', { name: t.save, exact: true }).click();
      await eventually(async () =>
        assert.deepEqual(await hostSql(host, 'db_select', { sql: 'SELECT notes, kg_per_unit, min_stock, rate_qty FROM feed_types', params: [] }), [
          { notes: 'grange', kg_per_unit: 37.125, min_stock: 2.125, rate_qty: 0.125 },
        ]),
      );
    } finally {
      await app.stop();
    }
  });
}
