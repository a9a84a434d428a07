// The expenses page in each language: a refused amount writes nothing, an
// operating expense with a receipt and a capital one, the kind and month
// filters with their totals, a receipt shown and an unreadable one reported,
// and a delete after the confirmation.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { flockApp, toast } from './flock.mjs';
import { eventTexts, fieldRefusal, openMenu, scalar } from './events.mjs';
import { browserForFile, hostSql } from './steps.mjs';
import { eventually } from '../settle.mjs';

// A 2×2 red PNG.
const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEklEQVR4nGP4z8DAwMDAwMDAAAAMAAH/y4nMyQAAAABJRU5ErkJggg==',
  'base64',
);

const browser = await browserForFile();

/** The bar's text with the amount separators and isolates made plain. */
const plain = (text) => text.replace(/[\u2066-\u2069]/g, '').replace(/[\u202f\u00a0]/g, ' ');

for (const lang of ['ar', 'fr']) {
  test(`expenses page in ${lang}: both kinds with a receipt, filtered by month and kind`, async () => {
    const t = eventTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة المصاريف' : 'Ferme des Dépenses');
    try {
      const { page, host } = app;
      await openMenu(page, t.expenses);
      const table = page.locator('.page .card');
      await table.locator('.empty').waitFor();

      await page.getByRole('button', { name: `+ ${t.newExpense}` }).click();
      let dialog = page.getByRole('dialog', { name: t.newExpense });
      const amount = dialog.getByRole('textbox', { name: `${t.amount} (DH)` });
      await amount.fill('0');
      await dialog.getByRole('button', { name: t.save }).click();
      await toast(page, 'err', fieldRefusal(t, 'min', t.amount, { min: 0.01 }));
      await eventually(async () => assert.equal(await scalar(host, 'SELECT COUNT(*) FROM expenses'), 0));
      await amount.fill('120,5'.replace(',', '.'));
      await dialog.getByRole('textbox', { name: t.notes }).fill('Orge');
      await dialog.locator('input[type=file]').setInputFiles({ name: 'facture.png', mimeType: 'image/png', buffer: png });
      await dialog.locator('.photo-input img').waitFor();
      await dialog.getByRole('button', { name: t.save }).click();
      await dialog.waitFor({ state: 'detached' });
      await toast(page, 'ok', t.saved);

      await page.getByRole('button', { name: `+ ${t.newExpense}` }).click();
      dialog = page.getByRole('dialog', { name: t.newExpense });
      await dialog.getByRole('combobox', { name: t.category }).selectOption({ label: t.e_equipment });
      await dialog.getByRole('textbox', { name: `${t.amount} (DH)` }).fill('3000');
      await dialog.getByRole('button', { name: t.save }).click();
      await dialog.waitFor({ state: 'detached' });

      const rows = table.locator('tbody tr');
      await rows.nth(1).waitFor();
      const bar = page.locator('.filter-bar');
      await eventually(async () => assert.match(plain(await bar.textContent()), /120,5 DH.*3 000 DH/));
      // Only the capital row, while the totals still cover the month.
      await page.locator('.filter-bar .seg').getByRole('button', { name: t.capital, exact: true }).click();
      await rows.nth(1).waitFor({ state: 'detached' });
      await eventually(async () => assert.equal(await rows.count(), 1));
      await eventually(async () => assert.match(await rows.first().textContent(), new RegExp(t.e_equipment)));
      await eventually(async () => assert.match(plain(await bar.textContent()), /120,5 DH.*3 000 DH/));
      await page.locator('.filter-bar .seg').getByRole('button', { name: t.operating, exact: true }).click();
      await rows.first().filter({ hasText: 'Orge' }).waitFor();

      // The receipt, then one that is no image: an error, no photo.
      await rows.first().getByRole('button', { name: t.receipt }).click();
      const receipt = page.getByRole('dialog', { name: t.receipt });
      await receipt.locator('img[src^="data:image/jpeg"]').waitFor();
      await receipt.getByRole('button', { name: t.close }).click();
      await hostSql(host, 'db_execute', { sql: "UPDATE expenses SET receipt = 'data:text/html,<b>x</b>' WHERE category = 'feed'", params: [] });
      await rows.first().getByRole('button', { name: t.receipt }).click();
      await toast(page, 'err', t.receiptUnreadable);
      await eventually(async () => assert.equal(await receipt.count(), 0));

      // Last month holds none; all time hides the all-time parts of the totals.
      const month = page.getByLabel(t.month);
      const last = new Date();
      last.setDate(1);
      last.setMonth(last.getMonth() - 1);
      await month.fill(last.toLocaleDateString('sv-SE').slice(0, 7));
      await table.locator('.empty').waitFor();
      await eventually(async () => assert.match(plain(await bar.textContent()), new RegExp(`${t.allTimeShort}: 120,5 DH`)));
      await page.getByRole('button', { name: t.allMonths, exact: true }).click();
      await page.locator('.filter-bar .seg').getByRole('button', { name: t.allExpenses, exact: true }).click();
      await rows.nth(1).waitFor();
      await eventually(async () => assert.doesNotMatch(await bar.textContent(), new RegExp(t.allTimeShort)));

      await host.queueDialogAnswers(['Yes']);
      await rows.filter({ hasText: t.e_equipment }).getByRole('button', { name: t.delete }).click();
      await rows.nth(1).waitFor({ state: 'detached' });
      await eventually(async () => assert.equal(await scalar(host, 'SELECT COUNT(*) FROM expenses'), 1));
    } finally {
      await app.stop();
    }
  });
}
