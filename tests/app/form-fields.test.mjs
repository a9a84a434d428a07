// The real window's web engine with keys typed for real: the first-run form
// reads its target as the settings page does; a sale priced "1500,50" and
// "750,25" is stored exactly, Enter in the split field splits and never
// saves, an emptied date and a negative price are refused with the field's
// name and nothing written; an expense "750,25", a lamb of "3,5" kg, a
// fractional count and a blank zone name behave the same; a date typed with
// a two-digit year, or as a day that does not exist, is refused as such;
// "1.500" in a feed type's quantities is refused as ambiguous.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { createFarmInWindow, invokeInPage, root, saveScreenshot, windowForFile } from './window.mjs';
import { eventually } from '../settle.mjs';

const app = await windowForFile();
const { session } = app;
const ENTER = '\uE007';
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecc';

/** The Arabic dictionary, the window's language for a new farm. */
const t = (() => {
  const source = readFileSync(`${root}/ui/src/shared/i18n/messages.ar.ts`, 'utf8');
  const texts = {};
  for (const [, key, quote, body] of source.matchAll(/^\s{2}(\w+):\s*(['"])(.*)\2,\s*$/gm)) texts[key] = body.replaceAll(`\\${quote}`, quote);
  return texts;
})();
const figure = (n) => `\u2066${new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 2 }).format(n)}\u2069`;
/** A refused field's text; a limit given as a number is written as the program writes figures. */
const refusal = (code, field, values = {}) =>
  Object.entries({ field, ...values }).reduce(
    (text, [k, v]) => text.replace(`{${k}}`, typeof v === 'number' ? figure(v) : String(v)),
    t[`err_field_${code}`],
  );

async function sql(query) {
  const [status, rows] = await invokeInPage(session, 'db_select', { sql: query, params: [] });
  assert.equal(status, 200);
  return rows.map((row) => Object.values(row)[0]);
}

/** Clears the field of the selector and types the text with the keyboard; a final Enter is pressed once the field holds the rest. */
async function type(selector, text) {
  const enter = text.endsWith(ENTER);
  const keys = enter ? text.slice(0, -1) : text;
  await app.waitFor(`() => document.querySelector(${JSON.stringify(selector)})`);
  const found = await session.post('/element', { using: 'css selector', value: selector });
  // The element reference's key, whichever name this driver gives it.
  const id = found[ELEMENT] ?? Object.values(found)[0];
  // A render between the clear and the keys (a toast leaving) puts the old value back: type again until the field holds the text.
  await eventually(async () => {
    await session.post(`/element/${id}/clear`);
    if (keys) await session.post(`/element/${id}/value`, { text: keys });
    // A date control reads the keys its own way: only text fields hold them as typed.
    const held = await session.execute('const e = document.querySelector(arguments[0]); return e.type === "date" ? null : e.value', [selector]);
    if (held !== null) assert.equal(held, keys);
  });
  if (enter) await session.post(`/element/${id}/value`, { text: ENTER });
}

const click = (selector, text = '') =>
  app.waitFor(`() => { const b = [...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.textContent.includes(${JSON.stringify(text)}) && !e.disabled); if (b) b.click(); return !!b; }`);

const COUNTS = "SELECT (SELECT COUNT(*) FROM sales) || '/' || (SELECT COUNT(*) FROM expenses) || '/' || (SELECT COUNT(*) FROM animals) || '/' || (SELECT COUNT(*) FROM zones) || '/' || (SELECT COUNT(*) FROM settings WHERE key = 'setupDone' AND value = '1')";

/**
 * Submits (the open dialog's save button, or `submit`, Enter typed in a
 * field), waits for a new error toast of the text and for the focus on the
 * field, and checks nothing was written.
 */
async function refused(text, selector, submit = () => click('.modal .form-actions button[type=submit]')) {
  const before = await sql(COUNTS);
  await session.execute(`document.querySelectorAll('.toasts .toast.err').forEach((e) => { e.dataset.seen = '1'; })`);
  await submit();
  await app.waitFor(`() => [...document.querySelectorAll('.toasts .toast.err:not([data-seen])')].some((e) => e.textContent.includes(${JSON.stringify(text)}))`);
  await app.waitFor(`() => document.activeElement === document.querySelector(${JSON.stringify(selector)})`);
  await eventually(async () => assert.deepEqual(await sql(COUNTS), before));
}

const openPage = (label) => click('nav.nav button', label);

/** Saves the open dialog and waits for it to close; a refusal's toast fails the test with its text. */
async function saved() {
  // Toasts of earlier refusals may still show: only a new one counts.
  await session.execute(`document.querySelectorAll('.toasts .toast.err').forEach((e) => { e.dataset.seen = '1'; })`);
  await click('.modal .form-actions button[type=submit]');
  const outcome = await app.waitFor(
    `() => !document.querySelector('.modal') ? 'closed' : document.querySelector('.toasts .toast.err:not([data-seen])')?.textContent`,
  );
  assert.equal(outcome, 'closed');
}

test('the forms of the window store a decimal comma exactly and refuse what they cannot store', async () => {
  // The first-run form, Enter typed in its target.
  await createFarmInWindow(app, 'ضيعة الخانات');
  const target = '.setup-card input[name=targetEwes]';
  for (const [typed, code, values] of [
    ['450,50', 'whole', {}],
    ['12abc', 'number', {}],
    ['10000000000000', 'max', { max: 1e12 }],
  ]) {
    await refused(refusal(code, t.targetEwes, values), target, () => type(target, `${typed}${ENTER}`));
  }
  await saveScreenshot(session, 'setup-refused-ar.png');
  await type(target, `1 500${ENTER}`);
  await app.waitFor(`() => document.querySelector('aside.sidebar')`);
  await eventually(async () => assert.deepEqual(await sql("SELECT value FROM settings WHERE key = 'targetEwes'"), ['1500']));

  const [status] = await invokeInPage(session, 'db_batch', {
    stmts: [
      { sql: "INSERT INTO animals (code, sex, birth_date, origin, entry_date) VALUES ('S-0001', 'M', '2024-11-01', 'initial', '2024-01-01'), ('S-0002', 'M', '2024-11-01', 'initial', '2024-01-01'), ('S-0003', 'F', '2020-01-01', 'initial', '2024-01-01')", params: [] },
    ],
  });
  assert.equal(status, 200);

  // The sale dialog.
  await openPage(t.sales);
  await click('.page-head button', t.recordSale);
  for (const code of ['S-0001', 'S-0002']) {
    await app.waitFor(`() => { const l = [...document.querySelectorAll('.modal label')].find((e) => e.textContent.includes('${code}')); const c = l && l.querySelector('input[type=checkbox]'); if (c && !c.checked) c.click(); return c && c.checked; }`);
  }
  await type('.modal .inline-field input', `1000,50${ENTER}`);
  await app.waitFor(`() => document.querySelector('.modal input[name="price-1"]').value === '500,25'`);
  await saveScreenshot(session, 'sale-split-ar.png');

  await type('.modal input[name="price-1"]', '-5');
  await refused(refusal('negative', `${t.pricePerHead} S-0001`), '.modal input[name="price-1"]');
  // Checked only once a later refusal is shown: a save that Enter started would have written by now.
  assert.deepEqual(await sql('SELECT COUNT(*) FROM sales'), [0], 'Enter in the split box saves nothing');
  await type('.modal input[name="price-1"]', '1500,50');
  await type('.modal input[name="price-2"]', '750,25');
  await session.execute(`
    const input = document.querySelector('.modal input[name=date]');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, '');
    input.dispatchEvent(new Event('input', { bubbles: true }));`);
  await refused(refusal('required', t.date), '.modal input[name=date]');
  await session.execute(`
    const input = document.querySelector('.modal input[name=date]');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, input.max);
    input.dispatchEvent(new Event('input', { bubbles: true }));`);
  await saved();
  await eventually(async () => assert.deepEqual(await sql('SELECT price FROM sales ORDER BY animal_id'), [1500.5, 750.25]));
  await eventually(async () => assert.deepEqual(await sql('SELECT SUM(amount) FROM incomes'), [2250.75]));

  // A money entry; its date typed as the engine reads it (day/month/year).
  await openPage(t.expenses);
  await click('.page-head button', t.newExpense);
  await type('.modal input[name=amount]', '1.500');
  await refused(refusal('ambiguous', t.amount, { typed: '1.500', whole: '1500', decimal: '1,5' }), '.modal input[name=amount]');
  await type('.modal input[name=amount]', '750,25');
  const day = '.modal input[name=date]';
  for (const typed of ['15/03/25', '1/1/0', '2025-03-15']) {
    await refused(refusal('year', t.date, { first: '1900' }), day, () => type(day, `${typed}${ENTER}`));
  }
  // A day that does not exist: the engine's field holds what it could not read.
  await type(day, '31/02/2025');
  await refused(refusal('date', t.date), day);
  await saveScreenshot(session, 'expense-date-refused-ar.png');
  await type(day, '15/03/2025');
  await saved();
  await eventually(async () => assert.deepEqual(await sql('SELECT date FROM expenses'), ['2025-03-15']));
  await eventually(async () => assert.deepEqual(await sql('SELECT amount FROM expenses'), [750.25]));

  // A birth with a lamb of 3,5 kg.
  await openPage(t.births);
  await click('.page-head button', t.newBirth);
  // The ewe S-0003 (id 3); the save button waits for her.
  await app.waitFor(`() => {
    const s = document.querySelector('.modal select');
    if (!s || !s.querySelector('option[value="3"]')) return false;
    if (s.value !== '3') {
      Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, '3');
      s.dispatchEvent(new Event('change', { bubbles: true }));
    }
    return !document.querySelector('.modal .form-actions button[type=submit]').disabled;
  }`);
  await type('.modal input[name="weight-0"]', '3,5');
  await saved();
  await eventually(async () => assert.deepEqual(await sql("SELECT birth_weight FROM animals WHERE origin = 'born'"), [3.5]));

  // A fractional count on the animal form.
  await openPage(t.animals);
  await click('.page-head button', t.addAnimal);
  await type('.modal input[name=count]', '1.5');
  await refused(refusal('whole', t.count), '.modal input[name=count]');
  await click('.modal .form-actions button', t.cancel);

  // A zone named by blanks.
  await openPage(t.zones);
  await click('.page-head button', t.newZone);
  await type('.modal input[name=name]', '   ');
  await refused(refusal('required', t.zoneName), '.modal input[name=name]');
  await saveScreenshot(session, 'zone-refused-ar.png');
  await click('.modal .form-actions button', t.cancel);

  // "1.500" in each quantity of a feed type, Enter typed in the field: refused as in a money field, nothing written.
  await openPage(t.feed);
  await click('.page-head button', t.feedTypes);
  await type('.modal input[name=name]', 'تبن');
  for (const [name, label] of [
    ['kgPerUnit', t.kgPerUnit],
    ['minStock', t.minStock],
    ['initialQty', t.initialQty],
  ]) {
    const field = `.modal input[name=${name}]`;
    await refused(refusal('ambiguous', label, { typed: '1.500', whole: '1500', decimal: '1,5' }), field, () => type(field, `1.500${ENTER}`));
    if (name === 'kgPerUnit') await saveScreenshot(session, 'feed-type-ambiguous-ar.png');
    // Typed, not cleared: the engine's clear alone does not reach the form.
    await type(field, '2');
  }
  assert.deepEqual(await sql('SELECT COUNT(*) FROM feed_types'), [0]);
});
