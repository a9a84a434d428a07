// The real window's web engine, keys typed for real: the sale dialog's split
// box reads its total by the money rules or says why it refuses, Enter there
// never saves; and on a farm whose rows are of several heights every long
// list shows rows over the whole part of the window it takes, wherever it is
// scrolled, in Arabic and in French. Screenshots of the refusal and of the
// scrolled lists are saved.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dictionaries } from '../e2e/dictionary.mjs';
import { fieldRefusal, splitBoxCases } from '../e2e/events.mjs';
import { invokeInPage, newFarmInWindow, saveScreenshot, windowForFile } from './window.mjs';
import { eventually } from '../settle.mjs';
import { coveredAllTheWay, windowedFarm } from '../windowed.mjs';

const app = await windowForFile();
const { session } = app;
const ENTER = '\uE007';

/** The Arabic dictionary, the window's language for a new farm. */
const t = dictionaries.ar;

async function sql(query) {
  const [status, rows] = await invokeInPage(session, 'db_select', { sql: query, params: [] });
  assert.equal(status, 200);
  return rows.map((row) => Object.values(row)[0]);
}

const click = (selector, text = '') =>
  app.waitFor(`() => { const b = [...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.textContent.includes(${JSON.stringify(text)}) && !e.disabled); if (b) b.click(); return !!b; }`);
const openPage = (label) => click('nav.nav button', label);

/** Clears the field and types the keys for real; a final Enter is pressed once the field holds the rest. */
async function type(selector, text) {
  const enter = text.endsWith(ENTER);
  const keys = enter ? text.slice(0, -1) : text;
  await app.waitFor(`() => document.querySelector(${JSON.stringify(selector)})`);
  const id = Object.values(await session.post('/element', { using: 'css selector', value: selector }))[0];
  await eventually(async () => {
    await session.post(`/element/${id}/clear`);
    // The driver's clear sends no input event: a field emptied is typed into and erased, as a user would.
    await session.post(`/element/${id}/value`, { text: keys || 'x\uE003' });
    assert.equal(await session.execute('return document.querySelector(arguments[0]).value', [selector]), keys);
  });
  if (enter) await session.post(`/element/${id}/value`, { text: ENTER });
}

/** Opens the sale dialog by its button's text and ticks two active ewes. */
async function openSale(label) {
  await click('.page-head button', label);
  await type('.modal input[type=search]', 'B-00');
  for (const code of ['B-0006', 'B-0012']) {
    await app.waitFor(`() => { const l = [...document.querySelectorAll('.modal label')].find((e) => e.textContent.includes('${code}')); const c = l && l.querySelector('input[type=checkbox]'); if (c && !c.checked) c.click(); return c && c.checked; }`);
  }
}

const prices = () => session.execute(`return [...document.querySelectorAll('.modal .sale-lines input[name^="price-"]')].map((i) => i.value)`);

/** Runs `fn(arg)` in the window's page. */
const evaluate = (fn, arg) => session.execute(`return (${fn})(arguments[0])`, [arg]);

/** Checks a long list at every place, and saves a screenshot of it at 60 % when `shot` names one. */
const coveredWithShot = (where, label, shot) =>
  coveredAllTheWay(evaluate, where, label, async (fraction) => {
    if (shot && fraction === 0.6) await saveScreenshot(session, shot);
  });

test('the split box and the long lists in the window', async () => {
  await newFarmInWindow(app, 'ضيعة القوائم');
  // In parts: one call of the bridge is one script the driver waits for.
  const stmts = windowedFarm();
  for (let at = 0; at < stmts.length; at += 1000) {
    const [status] = await invokeInPage(session, 'db_batch', { stmts: stmts.slice(at, at + 1000) });
    assert.equal(status, 200);
  }
  const sales = await sql('SELECT COUNT(*) FROM sales');

  // The sale dialog: two active ewes, each case typed and Enter pressed in the box.
  await openPage(t.sales);
  await openSale(t.recordSale);
  const box = '.modal input[name=splitTotal]';
  // Checked after each case has split or refused: a save that an earlier case's Enter started would have written by now.
  const nothingSaved = async (typed) => {
    assert.deepEqual(await sql('SELECT COUNT(*) FROM sales'), sales, `by the case ${typed}, an Enter in the box saved a sale`);
    assert.equal(await session.execute('return !!document.querySelector(".modal")'), true, `by the case ${typed}, an Enter in the box closed the dialog`);
  };
  for (const [typed, expected] of splitBoxCases(t)) {
    // Emptied as React hears it: the driver's clear sends no input event.
    await session.execute(`for (const input of document.querySelectorAll('.modal input[name^="price-"]')) {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, '');
      input.dispatchEvent(new Event('input', { bubbles: true }));
    }`);
    await eventually(async () => assert.deepEqual(await prices(), ['', '']));
    await session.execute(`document.querySelectorAll('.toasts .toast.err').forEach((e) => { e.dataset.seen = '1'; })`);
    await type(box, `${typed}${ENTER}`);
    if (expected.refusal) {
      await app.waitFor(`() => [...document.querySelectorAll('.toasts .toast.err:not([data-seen])')].some((e) => e.textContent.includes(${JSON.stringify(expected.refusal)}))`);
      await app.waitFor(`() => document.activeElement === document.querySelector(${JSON.stringify(box)})`);
      assert.deepEqual(await prices(), ['', ''], typed);
      if (typed === '1.500') await saveScreenshot(session, 'sale-split-refused-ar.png');
    } else {
      await eventually(async () => assert.deepEqual(await prices(), expected.prices, typed));
    }
    await nothingSaved(typed);
  }
  await click('.modal .form-actions button', t.cancel);

  // The sales page over all months: its three long lists.
  await click('button[aria-pressed]', t.allMonths);
  for (const card of [`✝ ${t.deaths}`, `🧶 ${t.otherIncome}`, t.salesList, `✝ ${t.deaths}`]) {
    await coveredWithShot({ card }, card, card.startsWith('✝') ? 'deaths-scrolled-ar.png' : null);
  }

  // The ewe ranking with the sold and dead ewes.
  await openPage(t.ewePerf);
  await app.waitFor(`() => { const c = document.querySelector('.page-head input[type=checkbox]'); if (c && c.checked) c.click(); return c && !c.checked; }`);
  await app.waitFor(`() => document.querySelector('table.ranking tfoot')?.textContent.includes('(720)')`);
  await coveredWithShot({ selector: 'table.ranking > tbody' }, 'ewe ranking', 'ranking-scrolled-ar.png');

  // The same in French, and the split box's refusal in French.
  const fr = dictionaries.fr;
  await click('aside.sidebar button', 'Français');
  await app.waitFor(`() => document.documentElement.lang === 'fr'`);
  await coveredWithShot({ selector: 'table.ranking > tbody' }, 'ewe ranking in French', 'ranking-scrolled-fr.png');
  await openPage(fr.sales);
  await openSale(fr.recordSale);
  await type(box, `1.500${ENTER}`);
  const text = fieldRefusal(fr, 'ambiguous', fr.splitTotal, { typed: '1.500', whole: '1500', decimal: '1,5' });
  await app.waitFor(`() => [...document.querySelectorAll('.toasts .toast.err')].some((e) => e.textContent.includes(${JSON.stringify(text)}))`);
  await saveScreenshot(session, 'sale-split-refused-fr.png');
  assert.deepEqual(await prices(), ['', '']);
  await nothingSaved('1.500 in French');
});
