// The treatments page in each language: the first type made from the new
// treatment button, a refused treatment without type, and a paid vaccination
// of a zone with one animal left out, booked as a health expense.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, hostSql } from './steps.mjs';
import { flockApp, toast } from './flock.mjs';
import { eventTexts, openMenu, scalar, seedAnimals } from './events.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();

for (const lang of ['ar', 'fr']) {
  test(`treatments page in ${lang}: vaccinate a zone with one animal unticked and book its cost`, async () => {
    const t = eventTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة اللقاحات' : 'Ferme des Vaccins');
    try {
      const { page, host } = app;
      await hostSql(host, 'db_batch', { stmts: [{ sql: "INSERT INTO zones (name) VALUES ('Bergerie')", params: [] }] });
      await seedAnimals(host, [
        ['S-0001', 'F', '2020-01-01', 0, 1],
        ['S-0002', 'F', '2021-01-01', 0, 1],
        ['S-0003', 'M', '2021-01-01', 1, 1],
        ['S-0004', 'F', '2021-01-01', 0, null],
      ]);
      await openMenu(page, t.treatments);

      // No type yet: the new-treatment button opens the types dialog.
      await page.getByRole('button', { name: `+ ${t.newTreatment}` }).click();
      const types = page.getByRole('dialog', { name: t.types });
      await types.getByText(t.noTypes).waitFor();
      await types.getByRole('textbox', { name: t.name }).fill('Enterotox');
      await types.getByRole('button', { name: `+ ${t.add}` }).click();
      await types.getByRole('cell', { name: 'Enterotox', exact: true }).waitFor();
      await types.getByRole('button', { name: t.close }).click();

      await page.getByRole('button', { name: `+ ${t.newTreatment}` }).click();
      const dialog = page.getByRole('dialog', { name: t.newTreatment });
      // Without a type: refused, nothing written.
      await dialog.getByRole('button', { name: t.save }).click();
      await toast(page, 'err', t.err_type_required);
      await eventually(async () => assert.equal(await scalar(host, 'SELECT COUNT(*) FROM treatments'), 0));

      await dialog.getByRole('combobox', { name: t.type }).selectOption({ label: `Enterotox (${t.k_vaccine})` });
      await dialog.getByRole('textbox', { name: `${t.cost} (DH)` }).fill('120');
      await dialog.getByRole('button', { name: t.t_zone }).click();
      await dialog.getByRole('combobox', { name: t.zone }).selectOption({ label: 'Bergerie' });
      await dialog.getByText(t.zoneUntick).waitFor();
      await dialog.getByRole('checkbox', { name: /S-0002/ }).uncheck();
      await dialog.getByText(`— 2 ${t.selected}`).waitFor();
      await dialog.getByRole('button', { name: t.save }).click();
      await dialog.waitFor({ state: 'detached' });
      await toast(page, 'ok', t.saved);

      const row = page.locator('.card table.table tbody tr').first();
      await row.getByText('🏡 Bergerie').waitFor();
      await eventually(async () => assert.match(await row.textContent(), /Enterotox/));
      const expense = await hostSql(host, 'db_select', {
        sql: "SELECT category, amount, notes, source_type FROM expenses",
        params: [],
      });
      assert.deepEqual(expense, [{ category: 'health', amount: 120, notes: 'Enterotox × 2', source_type: 'treatment' }]);
      const treated = await hostSql(host, 'db_select', { sql: 'SELECT animal_id FROM treatment_animals ORDER BY animal_id', params: [] });
      assert.deepEqual(treated.map((r) => r.animal_id), [1, 3]);
    } finally {
      await app.stop();
    }
  });
}
