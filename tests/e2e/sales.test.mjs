// The sales page in each language: three lambs sold with a split total, a
// death, a wool income, the month filter, and the income deleted after the
// confirmation.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile } from './steps.mjs';
import { flockApp, localDay, toast } from './flock.mjs';
import { eventTexts, fieldRefusal, openMenu, scalar, seedAnimals } from './events.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();

for (const lang of ['ar', 'fr']) {
  test(`sales page in ${lang}: sell three lambs with a split total, a death, a wool income, by month`, async () => {
    const t = eventTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة المبيعات' : 'Ferme des Ventes');
    try {
      const { page, host } = app;
      const young = localDay(-60);
      await seedAnimals(host, [
        ['S-0001', 'M', young, 0, null, 'L1'],
        ['S-0002', 'M', young, 0, null, 'L2'],
        ['S-0003', 'F', young, 0, null, 'L3'],
        ['S-0004', 'F', '2018-01-01', 0],
      ]);
      await openMenu(page, t.sales);

      await page.getByRole('button', { name: `💵 ${t.recordSale}` }).click();
      const sale = page.getByRole('dialog', { name: `💵 ${t.recordSale}` });
      await sale.getByRole('textbox', { name: t.buyer }).fill('Souk');
      for (const tag of ['L1', 'L2', 'L3']) await sale.getByRole('checkbox', { name: new RegExp(`#${tag}`) }).check();
      // A search hides the ticked lambs from the list, not from the sale.
      await sale.getByPlaceholder(t.search).fill('S-0004');
      await sale.getByRole('textbox', { name: t.splitTotal }).fill('1000');
      await sale.getByRole('button', { name: '÷ 3' }).click();
      const prices = sale.getByRole('textbox', { name: new RegExp(`^${t.pricePerHead}`) });
      await eventually(async () => assert.deepEqual(await prices.evaluateAll((inputs) => inputs.map((i) => i.value)), ['333,33', '333,33', '333,34']));
      await sale.getByRole('button', { name: t.save }).click();
      await sale.waitFor({ state: 'detached' });
      await toast(page, 'ok', t.saleDone);

      await page.getByRole('button', { name: `✝ ${t.recordDeath}` }).click();
      const death = page.getByRole('dialog', { name: `✝ ${t.recordDeath}` });
      await death.getByRole('combobox', { name: t.animals }).selectOption({ label: 'S-0004' });
      await death.getByRole('textbox', { name: t.cause }).fill('Froid');
      await death.getByRole('button', { name: t.save }).click();
      await toast(page, 'ok', t.deathDone);

      await page.getByRole('button', { name: `+ ${t.otherIncome}` }).click();
      const income = page.getByRole('dialog', { name: t.otherIncome });
      // An amount of 0 is refused and writes nothing.
      await income.getByRole('textbox', { name: `${t.amount} (DH)` }).fill('0');
      await income.getByRole('button', { name: t.save }).click();
      await toast(page, 'err', fieldRefusal(t, 'min', t.amount, { min: 0.01 }));
      await income.getByRole('textbox', { name: `${t.amount} (DH)` }).fill('150');
      await income.getByRole('button', { name: t.save }).click();
      await income.waitFor({ state: 'detached' });

      const sales = page.locator('.card', { hasText: t.salesList }).locator('tbody tr');
      await page.getByRole('cell', { name: 'Froid' }).waitFor();
      await eventually(async () => assert.equal(await sales.count(), 3));
      // The incomes of the month: the sales' 1000 and the wool's 150.
      await page.locator('.filter-bar', { hasText: /1[\s\u202f]150/ }).waitFor();

      // Last month holds none of it; "all" brings it back.
      const month = page.getByLabel(t.month);
      const last = new Date();
      last.setDate(1);
      last.setMonth(last.getMonth() - 1);
      await month.fill(last.toLocaleDateString('sv-SE').slice(0, 7));
      await page.locator('.card', { hasText: t.salesList }).locator('.empty').waitFor();
      await page.getByRole('button', { name: t.allMonths, exact: true }).click();
      await eventually(async () => assert.equal(await month.inputValue(), ''));
      await sales.nth(2).waitFor();

      await app.host.queueDialogAnswers(['Yes']);
      const others = page.locator('.card', { hasText: `🧶 ${t.otherIncome}` });
      await others.getByRole('button', { name: t.delete }).click();
      await others.locator('.empty').waitFor();
      await eventually(async () => assert.equal(await scalar(app.host, "SELECT COUNT(*) FROM incomes WHERE category = 'wool'"), 0));
      await eventually(async () => assert.equal(await scalar(app.host, "SELECT COUNT(*) FROM incomes WHERE category = 'animal_sale'"), 3));
    } finally {
      await app.stop();
    }
  });
}
