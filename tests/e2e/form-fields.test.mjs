// The forms store only what the farmer meant, one journey per family of
// forms that share the field kit: a decimal comma is stored exactly, an
// emptied date, a negative figure, a fractional count and a blank name are
// refused with the field's name and nothing written, and Enter in a field
// with its own action runs that action instead of saving.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, createFarm, hostSql, pickerInLanguage, startApp } from './steps.mjs';
import { flockApp, toast } from './flock.mjs';
import { eventTexts, fieldRefusal, openMenu, scalar, seedAnimals } from './events.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();

/** Every row of the tables a form may write, to show that a refusal wrote nothing. */
async function farmRows(host) {
  const tables = ['animals', 'sales', 'incomes', 'expenses', 'lambings', 'weights', 'treatments', 'zones', 'purchases'];
  const out = {};
  for (const table of tables) out[table] = await scalar(host, `SELECT COUNT(*) FROM ${table}`);
  out.active = await scalar(host, "SELECT COUNT(*) FROM animals WHERE status = 'active'");
  return out;
}

/** Saves, expects the refusal text and the focus on the field at fault, and no row written. */
async function refused(page, host, dialog, text, field) {
  const before = await farmRows(host);
  await dialog.getByRole('button', { name: eventTexts.fr.save, exact: true }).or(dialog.getByRole('button', { name: eventTexts.ar.save, exact: true })).click();
  await toast(page, 'err', text);
  await page.waitForFunction((el) => el === document.activeElement, await field.elementHandle());
  await eventually(async () => assert.deepEqual(await farmRows(host), before));
}

const seed = (host) =>
  seedAnimals(host, [
    ['S-0001', 'M', '2024-11-01', 0],
    ['S-0002', 'M', '2024-11-01', 0],
    ['S-0003', 'F', '2020-01-01', 0, null, 'T77'],
  ]);

for (const lang of ['fr', 'ar']) {
  const t = eventTexts[lang];

  test(`events family in ${lang}: the sale dialog splits on Enter, refuses an emptied date and a negative price, stores 1 500,50`, async () => {
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة الخانات' : 'Ferme des Champs');
    try {
      const { page, host } = app;
      await seed(host);
      await openMenu(page, t.sales);
      await page.getByRole('button', { name: `💵 ${t.recordSale}` }).click();
      const sale = page.getByRole('dialog', { name: `💵 ${t.recordSale}` });
      for (const code of ['S-0001', 'S-0002']) await sale.getByRole('checkbox', { name: new RegExp(code) }).check();

      // Enter in the search box or the split field never saves: the split runs.
      await sale.getByPlaceholder(t.search).press('Enter');
      await sale.getByRole('textbox', { name: t.splitTotal }).fill('1000,50');
      await sale.getByRole('textbox', { name: t.splitTotal }).press('Enter');
      const prices = sale.getByRole('textbox', { name: new RegExp(`^${t.pricePerHead}`) });
      await eventually(async () => assert.deepEqual(await prices.evaluateAll((inputs) => inputs.map((i) => i.value)), ['500,25', '500,25']));

      const date = sale.locator('input[name=date]');
      await date.fill('');
      await refused(page, host, sale, fieldRefusal(t, 'required', t.date), date);
      // Checked only once a later refusal is shown: a save that Enter started would have written by now.
      assert.equal(await scalar(host, 'SELECT COUNT(*) FROM sales'), 0, 'Enter in the split box saves nothing');
      await date.fill('2024-02-30');
      await eventually(async () => assert.equal(await date.inputValue(), '', 'the engine keeps no impossible day'));
      await date.fill(await scalar(host, "SELECT date('now', 'localtime')"));

      const first = prices.first();
      await first.fill('-5');
      await refused(page, host, sale, fieldRefusal(t, 'negative', `${t.pricePerHead} S-0001`), first);
      await first.fill('abc');
      await refused(page, host, sale, fieldRefusal(t, 'number', `${t.pricePerHead} S-0001`), first);

      // As the program writes amounts: a no-break blank between groups and a decimal comma; Arabic-Indic digits.
      await first.fill('1\u00a0500,50');
      await prices.nth(1).fill('٧٥٠٫٢٥');
      await sale.getByRole('button', { name: t.save, exact: true }).click();
      await sale.waitFor({ state: 'detached' });
      await toast(page, 'ok', t.saleDone);
      await eventually(async () => assert.equal(await scalar(host, "SELECT group_concat(price, '|') FROM (SELECT price FROM sales ORDER BY animal_id)"), '1500.5|750.25'));
      await eventually(async () => assert.equal(await scalar(host, 'SELECT SUM(amount) FROM incomes'), 2250.75));
    } finally {
      await app.stop();
    }
  });
}

for (const lang of ['fr', 'ar']) {
  const t = eventTexts[lang];

  test(`picker, first-run form, expense and feed purchase in ${lang}: blanks, years before 1900 and ambiguous money refused`, async () => {
    const app = await startApp(browser);
    try {
      const { page, host } = app;
      await pickerInLanguage(page, lang);
      // "Créer" with a name of blanks says why.
      await page.getByLabel(t.firstFarmName).fill('   ');
      await page.getByRole('button', { name: t.createFarm }).click();
      await page.locator('.farm-err', { hasText: fieldRefusal(t, 'required', t.firstFarmName) }).waitFor();
      await createFarm(page, lang, lang === 'ar' ? 'ضيعة الأرقام' : 'Ferme des Chiffres');

      // The first-run form reads its target as the settings page does.
      const target = page.getByLabel(t.targetEwes);
      const start = page.getByRole('button', { name: t.start, exact: true });
      for (const [typed, code, values] of [
        ['450,50', 'whole', {}],
        ['12abc', 'number', {}],
        ['10000000000000', 'max', { max: 1e12 }],
        ['', 'required', {}],
      ]) {
        await target.fill(typed);
        await start.click();
        await toast(page, 'err', fieldRefusal(t, code, t.targetEwes, values));
        await page.waitForFunction((el) => el === document.activeElement, await target.elementHandle());
        await eventually(async () => assert.notEqual(await scalar(host, "SELECT value FROM settings WHERE key = 'setupDone'"), '1', typed));
      }
      await target.fill('1 500');
      await start.click();
      await page.locator('aside.sidebar').waitFor();
      assert.equal(await page.locator('.toast.err').count(), 0, 'the first-run refusal stays behind on the dashboard');
      await eventually(async () => assert.equal(await scalar(host, "SELECT value FROM settings WHERE key = 'targetEwes'"), '1500'));

      // An expense: years the engines make of "15/03/25" or "2026-12-18", and "1.500" DH.
      await openMenu(page, t.expenses);
      await page.getByRole('button', { name: `+ ${t.newExpense}` }).click();
      const expense = page.getByRole('dialog', { name: t.newExpense });
      const amount = expense.getByRole('textbox', { name: `${t.amount} (DH)` });
      await amount.fill('1.500');
      await refused(page, host, expense, fieldRefusal(t, 'ambiguous', t.amount, { typed: '1.500', whole: '1500', decimal: '1,5' }), amount);
      await amount.fill('450,555');
      await refused(page, host, expense, fieldRefusal(t, 'cents', t.amount), amount);
      await amount.fill('1 500');
      const day = expense.locator('input[name=date]');
      for (const year of ['0025-03-15', '1218-02-02']) {
        await day.fill(year);
        await refused(page, host, expense, fieldRefusal(t, 'year', t.date, { first: '1900' }), day);
      }
      await day.fill(await scalar(host, "SELECT date('now', 'localtime')"));
      await expense.getByRole('button', { name: t.save, exact: true }).click();
      await expense.waitFor({ state: 'detached' });
      await eventually(async () => assert.equal(await scalar(host, 'SELECT amount FROM expenses'), 1500));

      // "1.500" in a quantity may be 1500 sacks written the local way: refused as in a money field, nothing written.
      await openMenu(page, t.feed);
      await page.locator('.page-head').getByRole('button', { name: `🏷 ${t.feedTypes}` }).click();
      const types = page.getByRole('dialog', { name: t.feedTypes });
      await types.getByRole('textbox', { name: t.name, exact: true }).fill('Paille');
      for (const [name, label] of [
        ['kgPerUnit', t.kgPerUnit],
        ['minStock', t.minStock],
        ['initialQty', t.initialQty],
      ]) {
        const field = types.locator(`input[name=${name}]`);
        await field.fill('1.500');
        await types.getByRole('button', { name: `+ ${t.addFeedType}` }).click();
        await toast(page, 'err', fieldRefusal(t, 'ambiguous', label, { typed: '1.500', whole: '1500', decimal: '1,5' }));
        await page.waitForFunction((el) => el === document.activeElement, await field.elementHandle());
        await field.fill('');
      }
      assert.equal(await scalar(host, 'SELECT COUNT(*) FROM feed_types'), 0, 'a refused quantity writes no feed type');
      await types.getByRole('button', { name: t.close }).click();

      // A feed purchase of nothing, or with no price at all, names the field and focuses it.
      await hostSql(host, 'db_execute', { sql: "INSERT INTO feed_types (name, unit) VALUES ('Orge', 'kg')", params: [] });
      await openMenu(page, t.dashboard);
      await openMenu(page, t.feed);
      await page.locator('.page-head').getByRole('button', { name: `🛒 ${t.buyFeed}` }).click();
      const buy = page.getByRole('dialog', { name: t.buyFeed });
      const qty = buy.locator('input[name=qty]');
      await qty.fill('1.500');
      await refused(page, host, buy, fieldRefusal(t, 'ambiguous', t.qty, { typed: '1.500', whole: '1500', decimal: '1,5' }), qty);
      await qty.fill('0');
      await refused(page, host, buy, fieldRefusal(t, 'min', t.qty, { min: 0.01 }), qty);
      await qty.fill('3');
      await refused(page, host, buy, fieldRefusal(t, 'required', t.unitPrice), buy.locator('input[name=unitPrice]'));
      await buy.locator('input[name=unitPrice]').fill('0,1');
      await buy.getByRole('button', { name: t.save, exact: true }).click();
      await buy.waitFor({ state: 'detached' });
      await eventually(async () => assert.equal(await scalar(host, "SELECT total || '/' || unit_price FROM feed_moves WHERE kind = 'in'"), '0.3/0.1'));
    } finally {
      await app.stop();
    }
  });
}

test('the other families in fr: money, birth, treatment, animal, zone and buying forms', async () => {
  const t = eventTexts.fr;
  const app = await flockApp(browser, 'fr', 'Ferme des Formulaires');
  try {
    const { page, host } = app;
    await seed(host);

    // Money entries: a comma amount stored exactly; an emptied date and a negative amount refused.
    await openMenu(page, t.expenses);
    await page.getByRole('button', { name: `+ ${t.newExpense}` }).click();
    const expense = page.getByRole('dialog', { name: t.newExpense });
    const amount = expense.getByRole('textbox', { name: `${t.amount} (DH)` });
    await amount.fill('-3');
    await refused(page, host, expense, fieldRefusal(t, 'min', t.amount, { min: 0.01 }), amount);
    await amount.fill('750,25');
    const day = expense.locator('input[name=date]');
    await day.fill('');
    await refused(page, host, expense, fieldRefusal(t, 'required', t.date), day);
    await day.fill(await scalar(host, "SELECT date('now', 'localtime')"));
    await expense.getByRole('button', { name: t.save, exact: true }).click();
    await expense.waitFor({ state: 'detached' });
    await eventually(async () => assert.equal(await scalar(host, 'SELECT amount FROM expenses'), 750.25));

    // A birth: a negative weight refused, "3,5" stored as 3.5 kg.
    await openMenu(page, t.births);
    await page.getByRole('button', { name: `+ ${t.newBirth}` }).click();
    const birth = page.getByRole('dialog', { name: t.newBirth });
    await birth.getByRole('combobox', { name: t.ewe }).selectOption({ label: 'S-0003 · #T77' });
    const weight = birth.getByRole('group', { name: `${t.lambN} 1` }).getByRole('textbox');
    await weight.fill('-3');
    await refused(page, host, birth, fieldRefusal(t, 'negative', `${t.weight} ${t.lambN} 1`), weight);
    await weight.fill('3,5');
    await birth.getByRole('button', { name: t.save, exact: true }).click();
    await birth.waitFor({ state: 'detached' });
    await eventually(async () => assert.equal(await scalar(host, "SELECT birth_weight FROM animals WHERE origin = 'born'"), 3.5));
    await eventually(async () => assert.equal(await scalar(host, 'SELECT kg FROM weights'), 3.5));

    // A treatment: Enter in the tag field picks the animal and saves nothing; the cost "450,50" is stored exactly.
    await openMenu(page, t.treatments);
    await page.getByRole('button', { name: `+ ${t.newTreatment}` }).click();
    const types = page.getByRole('dialog', { name: t.types });
    await types.getByRole('textbox', { name: t.name }).fill('Entérotoxémie');
    await types.getByRole('button', { name: `+ ${t.add}` }).click();
    await types.getByRole('cell', { name: 'Entérotoxémie', exact: true }).waitFor();
    // The same name in accented capitals is the same name.
    await types.getByRole('textbox', { name: t.name }).fill('ENTÉROTOXÉMIE');
    await types.getByRole('button', { name: `+ ${t.add}` }).click();
    await toast(page, 'err', t.err_name_taken);
    await types.getByRole('textbox', { name: t.name }).fill('   ');
    await types.getByRole('button', { name: `+ ${t.add}` }).click();
    await toast(page, 'err', fieldRefusal(t, 'required', t.name));
    await eventually(async () => assert.equal(await scalar(host, 'SELECT COUNT(*) FROM treatment_types'), 1));
    await types.getByRole('button', { name: t.close }).click();
    await page.getByRole('button', { name: `+ ${t.newTreatment}` }).click();
    const treatment = page.getByRole('dialog', { name: t.newTreatment });
    await treatment.getByRole('combobox', { name: t.type }).selectOption({ label: `Entérotoxémie (${t.k_vaccine})` });
    await treatment.getByRole('textbox', { name: `${t.cost} (DH)` }).fill('450,50');
    await treatment.getByRole('button', { name: t.t_pick }).click();
    await treatment.getByRole('searchbox', { name: t.tagSearch }).fill('t77');
    await treatment.getByRole('searchbox', { name: t.tagSearch }).press('Enter');
    await treatment.getByText(`— 1 ${t.selected}`).waitFor();
    await treatment.getByRole('button', { name: t.save, exact: true }).click();
    await treatment.waitFor({ state: 'detached' });
    await eventually(async () => assert.equal(await scalar(host, 'SELECT cost FROM treatments'), 450.5));
    // Once the save is written, a save that Enter in the tag field started would be too: one treatment only.
    assert.equal(await scalar(host, 'SELECT COUNT(*) FROM treatments'), 1, 'Enter in the tag field saves nothing');
    await eventually(async () => assert.equal(await scalar(host, "SELECT amount FROM expenses WHERE category = 'health'"), 450.5));

    // The animal form: a count of 1.5 is refused, never shown as a group.
    await openMenu(page, t.animals);
    await page.getByRole('button', { name: t.addAnimal }).click();
    const animal = page.getByRole('dialog', { name: t.addAnimal });
    const count = animal.getByRole('textbox', { name: new RegExp(`^${t.count}`) });
    await count.fill('1.5');
    await animal.getByRole('button', { name: t.save, exact: true }).waitFor();
    await refused(page, host, animal, fieldRefusal(t, 'whole', t.count), count);
    await animal.getByRole('button', { name: t.cancel }).click();

    // A zone: a name of blanks refused; a capacity of 2.5 refused.
    await openMenu(page, t.zones);
    await page.getByRole('button', { name: `+ ${t.newZone}` }).first().click();
    const zone = page.getByRole('dialog', { name: t.newZone });
    const zoneName = zone.getByRole('textbox', { name: t.zoneName });
    await zoneName.fill('   ');
    await refused(page, host, zone, fieldRefusal(t, 'required', t.zoneName), zoneName);
    await zoneName.fill('Parc');
    const capacity = zone.getByRole('textbox', { name: new RegExp(`^${t.capacity}`) });
    await capacity.fill('2,5');
    await refused(page, host, zone, fieldRefusal(t, 'whole', t.capacity), capacity);
    await zone.getByRole('button', { name: t.cancel }).click();

    // The buying page: an empty price refused; "1 500" stored as 1500 with its expense.
    await openMenu(page, t.buy);
    const price = page.getByRole('textbox', { name: t.totalPrice });
    const form = page.locator('form');
    await refused(page, host, form, fieldRefusal(t, 'required', t.totalPrice), price);
    await price.fill('1 500');
    await page.getByRole('button', { name: t.save, exact: true }).click();
    await toast(page, 'ok', t.buyDone);
    await eventually(async () => assert.equal(await scalar(host, 'SELECT total_price FROM purchases'), 1500));
    await eventually(async () => assert.equal(await scalar(host, "SELECT amount FROM expenses WHERE category = 'animals'"), 1500));
  } finally {
    await app.stop();
  }
});
