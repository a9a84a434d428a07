// The sale dialog's split box reads a total by the money rules of every other
// amount: "1.500" is refused as two readings, never split as 1,5; a negative,
// unreadable or empty total is refused with the box's name, and Enter in the
// box only splits. A refusal leaves the prices as they were and writes nothing.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile } from './steps.mjs';
import { flockApp, toast } from './flock.mjs';
import { eventTexts, openMenu, scalar, seedAnimals, splitBoxCases } from './events.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();

for (const lang of ['fr', 'ar']) {
  const t = eventTexts[lang];

  test(`sale split box in ${lang}: Enter splits a total read as money, or says why it refuses`, async () => {
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة القسمة' : 'Ferme du Partage');
    try {
      const { page, host } = app;
      await seedAnimals(host, [
        ['S-0001', 'M', '2024-11-01', 0],
        ['S-0002', 'M', '2024-11-01', 0],
      ]);
      await openMenu(page, t.sales);
      await page.getByRole('button', { name: `💵 ${t.recordSale}` }).click();
      const sale = page.getByRole('dialog', { name: `💵 ${t.recordSale}` });
      for (const code of ['S-0001', 'S-0002']) await sale.getByRole('checkbox', { name: new RegExp(code) }).check();
      const box = sale.getByRole('textbox', { name: t.splitTotal });
      const prices = sale.getByRole('textbox', { name: new RegExp(`^${t.pricePerHead}`) });
      const shown = () => prices.evaluateAll((inputs) => inputs.map((i) => i.value));

      // Checked after each case has split or refused: a save that an earlier case's Enter started would have written by now.
      const nothingSaved = async (typed) => {
        assert.equal(await scalar(host, 'SELECT COUNT(*) FROM sales'), 0, `by the case ${typed}, an Enter in the box saved a sale`);
        assert.equal(await sale.count(), 1, `by the case ${typed}, an Enter in the box closed the dialog`);
      };

      for (const [typed, expected] of splitBoxCases(t)) {
        for (const price of await prices.all()) await price.fill('');
        await page.locator('.toasts .toast.err').evaluateAll((toasts) => toasts.forEach((e) => e.setAttribute('data-seen', '')));
        await box.fill(typed);
        await box.press('Enter');
        if (expected.refusal) {
          await page.locator('.toasts .toast.err:not([data-seen])', { hasText: expected.refusal }).waitFor();
          await page.waitForFunction((el) => el === document.activeElement, await box.elementHandle());
          assert.deepEqual(await shown(), ['', ''], typed);
        } else {
          await eventually(async () => assert.deepEqual(await shown(), expected.prices, typed));
        }
        await nothingSaved(typed);
      }

      // The split prices are what the sale stores.
      await box.fill('1 500');
      await sale.getByRole('button', { name: `÷ 2` }).click();
      await eventually(async () => assert.deepEqual(await shown(), ['750', '750']));
      await nothingSaved('÷ 2');
      await sale.getByRole('button', { name: t.save, exact: true }).click();
      await sale.waitFor({ state: 'detached' });
      await toast(page, 'ok', t.saleDone);
      await eventually(async () => assert.equal(await scalar(host, "SELECT group_concat(price, '|') FROM (SELECT price FROM sales ORDER BY animal_id)"), '750.0|750.0'));
    } finally {
      await app.stop();
    }
  });
}
