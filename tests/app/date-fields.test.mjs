// Date fields in the real window's engine: in both languages and themes they
// lay day, month, year out from left to right as the lists write dates, kept
// to the field's reading side (the right on an Arabic page), and an empty one
// shows nothing until it is typed in.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dictionaries } from '../e2e/dictionary.mjs';
import { eventually } from '../settle.mjs';
import { invokeInPage, newFarmInWindow, saveScreenshot, TITLE, windowForFile } from './window.mjs';
import { resize, restore, windowSize } from './x11.mjs';

const app = await windowForFile();
const { session } = app;

const click = (selector, text = '') =>
  app.waitFor(`() => { const b = [...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.textContent.includes(${JSON.stringify(text)}) && !e.disabled); if (b) b.click(); return !!b; }`);

/** Opens a page by its menu entry and, once it is the current page, the dialog of its head's button. */
async function openDialog(page, button) {
  await click('nav.nav button', page);
  await app.waitFor(`() => document.querySelector('nav.nav [aria-current=page]')?.textContent.includes(${JSON.stringify(page)})`);
  await click('.page-head button', button);
}

/** Each date field of the open dialog: name, value, direction and alignment. */
const dateFields = () =>
  app.waitFor(`() => {
    const fields = [...document.querySelectorAll('.modal input[type=date]')];
    return fields.length > 0 && fields.map((f) => {
      const style = getComputedStyle(f);
      return [f.name, f.value, style.direction, style.textAlign];
    });
  }`);

const sizes = [
  [1360, 860],
  [1024, 680],
];

test('date fields read day/month/year from left to right in both languages and themes', async () => {
  await newFarmInWindow(app, 'ضيعة التواريخ');
  // With no kind of treatment yet, the page's button opens the kinds instead.
  const [status] = await invokeInPage(session, 'db_execute', { sql: "INSERT INTO treatment_types (name) VALUES ('Enterotoxémie')", params: [] });
  assert.equal(status, 200);
  restore(TITLE);
  const today = await session.execute(`return new Date().toLocaleDateString('sv-SE')`);
  // [language, the fields' alignment: to the reading side]
  for (const [lang, align] of [
    ['ar', 'right'],
    ['fr', 'start'],
  ]) {
    const d = dictionaries[lang];
    if (lang === 'fr') await click('aside.sidebar button', 'Français');
    await app.waitFor(`() => document.documentElement.lang === '${lang}'`);
    for (const theme of ['light', 'dark']) {
      if ((await session.execute('return document.documentElement.dataset.theme')) !== theme) {
        await click('aside.sidebar button', theme === 'dark' ? d.dark : d.light);
        await app.waitFor(`() => document.documentElement.dataset.theme === '${theme}'`);
      }
      for (const [width, height] of sizes) {
        resize(TITLE, width, height);
        await eventually(() => assert.deepEqual(windowSize(TITLE), { width, height }));
        // The expense dialog: a date field holding today.
        await openDialog(d.expenses, d.newExpense);
        await eventually(async () => assert.deepEqual(await dateFields(), [['date', today, 'ltr', align]]));
        await saveScreenshot(session, `date-expense-${lang}-${theme}-${width}.png`);
        await click('.modal .form-actions button', d.cancel);
        await app.waitFor(`() => !document.querySelector('.modal')`);
        // The treatment dialog: an empty next date beside the given day.
        await openDialog(d.treatments, d.newTreatment);
        await eventually(async () =>
          assert.deepEqual(await dateFields(), [
            ['date', today, 'ltr', align],
            ['nextDate', '', 'ltr', align],
          ]),
        );
        await saveScreenshot(session, `date-treatment-${lang}-${theme}-${width}.png`);
        await click('.modal .form-actions button', d.cancel);
        await app.waitFor(`() => !document.querySelector('.modal')`);
      }
    }
  }
});
