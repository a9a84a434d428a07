// What floats over the page never takes a farmer's click. At the smallest
// window, right after refusals, the sale and expense dialogs' buttons answer
// at their centre, and a sale fixed at once is saved by a click on Save; after
// one to three refusals no toast stands over a field, button or title of the
// forms that refuse most, nor takes their click; the
// back button, which stays at the top while the page scrolls, never stands
// beside a row of the scrolled flock (its first row in view opens by a click)
// nor beside a button or field of the sync page, in Arabic and in French.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, hostSql } from './steps.mjs';
import { flockApp } from './flock.mjs';
import { siteDictionaries } from './dictionary.mjs';
import { eventTexts, openCard, openMenu, scalar, seedAnimals } from './events.mjs';
import { eventually } from '../settle.mjs';
import { besideBackButton, dialogButtonsCovered, toastsOverControls } from '../reach.mjs';

const browser = await browserForFile();

const codes = Array.from({ length: 120 }, (_, i) => `F-${String(i + 1).padStart(4, '0')}`);

/** Waits for a new refusal toast (one not seen before), gives its text. */
async function refusal(page, act) {
  await page.locator('.toasts .toast.err').evaluateAll((toasts) => toasts.forEach((e) => e.setAttribute('data-seen', '')));
  await act();
  return page.locator('.toasts .toast.err:not([data-seen])').first().textContent();
}

for (const lang of ['fr', 'ar']) {
  const t = eventTexts[lang];

  test(`dialogs at 1024 x 680 in ${lang}: the buttons answer right after refusals`, async () => {
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة الأزرار' : 'Ferme des Boutons');
    try {
      const { page, host } = app;
      await page.setViewportSize({ width: 1024, height: 680 });
      await seedAnimals(host, codes.slice(0, 12).map((code) => [code, 'M', '2024-11-01', 0]));

      await openMenu(page, t.sales);
      await page.getByRole('button', { name: `💵 ${t.recordSale}` }).click();
      const sale = page.getByRole('dialog', { name: `💵 ${t.recordSale}` });
      for (const code of ['F-0001', 'F-0002']) await sale.getByRole('checkbox', { name: new RegExp(code) }).check();
      const box = sale.getByRole('textbox', { name: t.splitTotal });
      // Three refusals in a row: the toasts of each stand on screen together.
      const refused = [
        await refusal(page, async () => {
          await box.fill('abc');
          await box.press('Enter');
        }),
        await refusal(page, () => sale.getByRole('button', { name: t.save, exact: true }).click()),
        await refusal(page, async () => {
          await box.fill('1.500');
          await box.press('Enter');
        }),
      ];
      const seen = await page.evaluate(dialogButtonsCovered);
      assert.deepEqual(seen.covered, [], refused.join(' | '));
      assert.ok(seen.toasts > 0, 'looked at with the refusals on screen');

      // The price fixed, Save clicked at once where the farmer sees it.
      await box.fill('1500');
      await box.press('Enter');
      const prices = sale.getByRole('textbox', { name: new RegExp(`^${t.pricePerHead}`) });
      await eventually(async () => assert.deepEqual(await prices.evaluateAll((inputs) => inputs.map((i) => i.value)), ['750', '750']));
      const save = await sale.getByRole('button', { name: t.save, exact: true }).boundingBox();
      await page.mouse.click(save.x + save.width / 2, save.y + save.height / 2);
      await sale.waitFor({ state: 'detached' });
      await eventually(async () => assert.equal(await scalar(host, 'SELECT COUNT(*) FROM sales'), 2));

      // The expense dialog, refused with nothing typed.
      await openMenu(page, t.expenses);
      await page.getByRole('button', { name: `+ ${t.newExpense}` }).click();
      const expense = page.getByRole('dialog', { name: t.newExpense });
      for (let i = 0; i < 3; i++) await refusal(page, () => expense.getByRole('button', { name: t.save, exact: true }).click());
      const seenOver = await page.evaluate(dialogButtonsCovered);
      assert.deepEqual(seenOver.covered, []);
      assert.ok(seenOver.toasts > 0, 'looked at with the refusals on screen');
      const cancel = await expense.getByRole('button', { name: t.cancel, exact: true }).boundingBox();
      await page.mouse.click(cancel.x + cancel.width / 2, cancel.y + cancel.height / 2);
      await expense.waitFor({ state: 'detached' });
      assert.equal(await scalar(host, 'SELECT COUNT(*) FROM expenses'), 0);
    } finally {
      await app.stop();
    }
  });

  test(`forms at 1024 x 680 in ${lang}: after one to three refusals no toast stands over a control`, async () => {
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة الرسائل' : 'Ferme des Messages');
    try {
      const { page, host } = app;
      await page.setViewportSize({ width: 1024, height: 680 });
      await seedAnimals(host, [
        ['F-0001', 'M', '2024-11-01', 0],
        ['F-0002', 'M', '2024-11-01', 0],
        ['F-0003', 'F', '2021-03-01', 0],
      ]);
      await hostSql(host, 'db_batch', {
        stmts: [
          { sql: "INSERT INTO animals (code, sex, birth_date, origin, entry_date, purchase_price) VALUES ('P-0001', 'F', '2022-01-01', 'purchased', '2024-01-01', 900)", params: [] },
          { sql: "INSERT INTO feed_types (name, unit) VALUES ('Orge', 'kg')", params: [] },
        ],
      });
      const save = (form) => form.getByRole('button', { name: t.save, exact: true });
      // Each form: how it opens, the field refused ("1.500" is ambiguous everywhere), and its submit button.
      const forms = [
        ['sale', async () => {
          await openMenu(page, t.sales);
          await page.getByRole('button', { name: `💵 ${t.recordSale}` }).click();
          const form = page.getByRole('dialog', { name: `💵 ${t.recordSale}` });
          for (const code of ['F-0001', 'F-0002']) await form.getByRole('checkbox', { name: new RegExp(code) }).check();
          return { form, field: form.getByRole('textbox', { name: new RegExp(`^${t.pricePerHead}`) }).first(), submit: save(form) };
        }],
        ['animal add', async () => {
          await openMenu(page, t.animals);
          await page.getByRole('button', { name: t.addAnimal }).click();
          const form = page.getByRole('dialog', { name: t.addAnimal });
          return { form, field: form.getByRole('textbox', { name: new RegExp(`^${t.count}`) }), submit: save(form), typed: '1,5' };
        }],
        ['animal edit', async () => {
          await openCard(page, t, 'P-0001');
          await page.getByRole('button', { name: `✏️ ${t.edit}` }).click();
          const form = page.getByRole('dialog', { name: `${t.edit} P-0001` });
          return { form, field: form.locator('input[name=purchasePrice]'), submit: save(form) };
        }],
        ['cull', async () => {
          await openCard(page, t, 'F-0003');
          await page.getByRole('button', { name: `⛔ ${t.cull}` }).click();
          const form = page.getByRole('dialog', { name: 'F-0003' });
          return { form, field: form.locator('input[name=price]'), submit: save(form) };
        }],
        ['feed purchase', async () => {
          await openMenu(page, t.feed);
          await page.locator('.page-head').getByRole('button', { name: `🛒 ${t.buyFeed}` }).click();
          const form = page.getByRole('dialog', { name: t.buyFeed });
          return { form, field: form.locator('input[name=qty]'), submit: save(form) };
        }],
        ['Buy page', async () => {
          await openMenu(page, t.buy);
          const form = page.locator('main form');
          return { form, field: page.getByRole('textbox', { name: t.totalPrice }), submit: save(form), fixed: '1 500' };
        }],
        ['card weight', async () => {
          await openCard(page, t, 'F-0001');
          return { form: page.locator('form.weight-form'), field: page.getByRole('textbox', { name: t.kg }), submit: page.getByRole('button', { name: t.addWeight }), typed: '0', fixed: '52,5' };
        }],
      ];
      const found = [];
      for (const [name, open] of forms) {
        const { form, field, submit, typed = '1.500', fixed } = await open();
        await form.waitFor();
        for (let n = 1; n <= 3; n++) {
          await field.fill(typed);
          // Clicked where the farmer sees it: a toast in the way would take the click.
          await refusal(page, async () => {
            await submit.scrollIntoViewIfNeeded();
            const box = await submit.boundingBox();
            await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
          });
          const seen = await page.evaluate(toastsOverControls);
          if (seen.over.length > 0) found.push(`${name} after ${n}: ${seen.over.map(([what, how]) => `${what} (${how})`).join(', ')}`);
          assert.ok(seen.toasts > 0, 'looked at with the refusals on screen');
        }
        await page.screenshot({ path: `${process.env.HARVEL_SHOTS ?? '/tmp'}/toasts-${name.replace(' ', '-')}-${lang}.png` });
        if (fixed) {
          // Corrected and saved: the success takes its refusals away.
          await field.fill(fixed);
          await submit.click();
          await page.locator('.toast.ok').first().waitFor();
          assert.equal(await page.locator('.toast.err').count(), 0, `${name}: refusals left after the corrected save`);
        }
        if (await page.locator('.modal').count()) await page.keyboard.press('Escape');
        await page.locator('.modal').waitFor({ state: 'detached' });
      }
      assert.deepEqual(found, []);
    } finally {
      await app.stop();
    }
  });

  test(`the back button in ${lang} stands beside nothing in view of a scrolled page`, async () => {
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة الرجوع' : 'Ferme du Retour');
    try {
      const { page, host } = app;
      await page.setViewportSize({ width: 1024, height: 680 });
      await seedAnimals(host, codes.map((code, i) => [code, i % 2 ? 'F' : 'M', '2024-01-01', 0]));
      // Reached from another page: the back button shows.
      await openMenu(page, t.animals);
      const rows = '.animal-list tbody tr:not(.spacer)';
      await page.locator(rows).nth(40).waitFor();
      await page.getByRole('button', { name: new RegExp(t.back) }).waitFor();

      for (const y of [400, 403, 420, 1000]) {
        await page.evaluate((to) => window.scrollTo(0, to), y);
        await eventually(async () => assert.deepEqual(await page.evaluate(besideBackButton, rows), [], `scrolled ${y} px`));
      }
      // The first row in view opens at its code, however little of it shows.
      await page.evaluate(() => window.scrollTo(0, 400));
      const first = await page.evaluate((selector) => {
        for (const row of document.querySelectorAll(selector)) {
          const cell = row.cells[0].getBoundingClientRect();
          for (const y of [cell.bottom - 3, cell.top + cell.height / 2]) {
            if (y > 0 && row.contains(document.elementFromPoint(cell.left + cell.width / 2, y))) {
              return { code: row.cells[0].textContent.trim(), x: cell.left + cell.width / 2, y };
            }
          }
        }
        return null;
      }, rows);
      await page.mouse.click(first.x, first.y);
      await page.getByRole('heading', { name: new RegExp(`${t.animalCard}: ${first.code}`) }).waitFor();

      // The sync page with the site's sign-in form open, in a window low enough
      // for it to scroll its export button past the top.
      await page.setViewportSize({ width: 1024, height: 480 });
      await openMenu(page, t.syncNav);
      await page.getByRole('button', { name: `🌐 ${siteDictionaries[lang].connect}` }).click();
      const clickable = 'main.content :is(button, a[href], input, select, textarea)';
      const exportAt = await page.getByRole('button', { name: `📤 ${t.syncExport}` }).evaluate((b) => b.getBoundingClientRect().bottom + window.scrollY);
      const last = await page.evaluate(() => document.documentElement.scrollHeight - window.innerHeight);
      assert.ok(last > exportAt, `the sync page scrolls ${last} px, its export button ends at ${exportAt} px`);
      for (let y = 0; y <= last; y += 12) {
        await page.evaluate((to) => window.scrollTo(0, to), y);
        await eventually(async () => assert.deepEqual(await page.evaluate(besideBackButton, clickable), [], `scrolled ${y} px`));
      }
    } finally {
      await app.stop();
    }
  });
}
