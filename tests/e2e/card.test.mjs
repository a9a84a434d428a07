// The animal card in each language: a ewe weighed and moved, a male made a
// breeding ram, the ewe sold and put back into the flock (her sale and its
// income removed after the confirmation), and the page printed.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, hostSql } from './steps.mjs';
import { flockApp, toast } from './flock.mjs';
import { eventTexts, fieldRefusal, openCard, openMenu, scalar, seedAnimals } from './events.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();

for (const lang of ['ar', 'fr']) {
  test(`animal card in ${lang}: weigh, move, make a ram, sell and reactivate, print`, async () => {
    const t = eventTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة البطاقة' : 'Ferme de la Fiche');
    try {
      const { page, host } = app;
      await hostSql(host, 'db_batch', { stmts: [{ sql: "INSERT INTO zones (name) VALUES ('Parc')", params: [] }] });
      await seedAnimals(host, [
        ['S-0001', 'F', '2020-01-01', 0, null, '45'],
        ['S-0002', 'M', '2020-01-01', 0],
      ]);
      await openCard(page, t, 'S-0001');

      // A weight of 0 is refused and keeps the number; 52.5 is saved.
      const weight = page.getByRole('textbox', { name: t.kg });
      await weight.fill('0');
      await page.getByRole('button', { name: t.addWeight }).click();
      await toast(page, 'err', fieldRefusal(t, 'min', t.weight, { min: 0.1 }));
      await eventually(async () => assert.equal(await weight.inputValue(), '0'));
      await weight.fill('52.5');
      await page.getByRole('button', { name: t.addWeight }).click();
      await page.getByRole('cell', { name: new RegExp(`^\\W*52,5\\W+${t.kg}\\W*$`) }).waitFor();
      await eventually(async () => assert.equal(await weight.inputValue(), ''));

      await page.locator('.terms select').selectOption({ label: 'Parc' });
      await toast(page, 'ok', t.moved);
      await eventually(async () => assert.equal(await scalar(host, "SELECT zone_id FROM animals WHERE code = 'S-0001'"), 1));

      // The male becomes a breeding ram.
      await openCard(page, t, 'S-0002');
      await page.getByRole('button', { name: `🐏 ${t.makeRam}` }).click();
      await page.getByRole('button', { name: `🐏 ${t.makeHawli}` }).waitFor();
      await eventually(async () => assert.equal(await scalar(host, "SELECT is_breeder FROM animals WHERE code = 'S-0002'"), 1));

      // The ewe is sold from her card, then put back into the flock.
      await openCard(page, t, 'S-0001');
      await page.getByRole('button', { name: `💵 ${t.sell}` }).click();
      const sale = page.getByRole('dialog', { name: `💵 ${t.recordSale}` });
      await sale.getByRole('textbox', { name: new RegExp(`^${t.pricePerHead}`) }).fill('900');
      await sale.getByRole('button', { name: t.save }).click();
      await toast(page, 'ok', t.saleDone);
      await page.getByRole('button', { name: t.reactivate }).waitFor();
      await eventually(async () => assert.equal(await scalar(host, 'SELECT COUNT(*) FROM incomes'), 1));

      await app.host.queueDialogAnswers(['Yes']);
      await page.getByRole('button', { name: t.reactivate }).click();
      await page.getByRole('button', { name: `💵 ${t.sell}` }).waitFor();
      await eventually(async () => assert.equal(await scalar(host, 'SELECT COUNT(*) FROM sales'), 0));
      await eventually(async () => assert.equal(await scalar(host, 'SELECT COUNT(*) FROM incomes'), 0));
      await eventually(async () => assert.equal(await page.locator('.terms select').count(), 1));

      await page.evaluate(() => {
        window.print = () => {
          window.printed = true;
        };
      });
      await page.getByRole('button', { name: `🖨 ${t.print}` }).click();
      await eventually(async () => assert.equal(await page.evaluate(() => window.printed), true));
    } finally {
      await app.stop();
    }
  });
}
