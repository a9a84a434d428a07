// The expenses of all months on a large farm: drawn around the view like the
// other long lists, with rows of several heights (a long note wraps) over the
// whole part of the window the list takes wherever it is scrolled; and a
// linked note names its feed or product in its own script, the quantity
// beside its unit, in Arabic and in French.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, hostSql } from './steps.mjs';
import { flockApp } from './flock.mjs';
import { eventTexts, openMenu } from './events.mjs';
import { eventually } from '../settle.mjs';
import { LIST_PLACES, scrollThroughList } from '../windowed.mjs';

const browser = await browserForFile();

const EXPENSES = 3000;
const today = new Date().toLocaleDateString('sv-SE');
/** A linked note whose name is of the other script than the page's, on the newest row. */
const named = { fr: ['تبن', 'تبن × 20 sack · السوق'], ar: ['Orge', 'Orge × 40 kg'] };

function expensesFarm(lang) {
  const stmts = [];
  for (let i = 1; i <= EXPENSES; i++) {
    const day = `${2015 + (i % 10)}-${String((i % 12) + 1).padStart(2, '0')}-${String((i % 28) + 1).padStart(2, '0')}`;
    const notes = i % 4 ? `Facture ${i}` : 'Réparation de la clôture du grand parc après la tempête, payée au forgeron du douar en deux fois';
    stmts.push({ sql: "INSERT INTO expenses (date, category, amount, notes) VALUES (?, 'maintenance', ?, ?)", params: [day, 100 + i, notes] });
  }
  stmts.push({ sql: "INSERT INTO expenses (date, category, amount, notes, source_type, source_id) VALUES (?, 'feed', 300, ?, 'feed', 1)", params: [today, named[lang][1]] });
  return stmts;
}

/** In the page: where the name and the quantity of the first linked note stand, left to right. */
function namedNote([name, qty]) {
  const cell = [...document.querySelectorAll('main td')].find((td) => td.textContent.includes(name) && td.textContent.includes(` ${qty} `));
  if (!cell) return null;
  const node = [...cell.childNodes].find((n) => n.nodeType === Node.TEXT_NODE && n.data.includes(name));
  const box = (text) => {
    const range = document.createRange();
    const at = node.data.indexOf(text);
    range.setStart(node, at);
    range.setEnd(node, at + text.length);
    const r = range.getBoundingClientRect();
    return { left: r.left, right: r.right };
  };
  return { name: box(name), qty: box(qty), dir: getComputedStyle(cell).direction };
}

for (const lang of ['fr', 'ar']) {
  test(`the expenses of all months in ${lang}: drawn around the view, rows over the whole window`, async () => {
    const t = eventTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة المصاريف الكثيرة' : 'Ferme des Dépenses Nombreuses');
    try {
      const { page, host } = app;
      await page.setViewportSize({ width: 1360, height: 860 });
      await hostSql(host, 'db_batch', { stmts: expensesFarm(lang) });
      await openMenu(page, t.expenses);
      await page.getByRole('button', { name: t.allMonths, exact: true }).click();
      const where = { selector: '.page > .card:last-of-type table.table > tbody' };
      await page.waitForFunction(`(${scrollThroughList})(${JSON.stringify({ where, fraction: 0, scroll: false })}).drawn > 0`);

      // The linked note: the name on its own side of the quantity, as the page's direction reads it.
      const qty = lang === 'fr' ? '20' : '40';
      const placed = await eventually(async () => {
        const seen = await page.evaluate(namedNote, [named[lang][0], qty]);
        assert.ok(seen);
        return seen;
      });
      if (lang === 'fr') assert.ok(placed.name.right <= placed.qty.left + 0.5, `the name before its quantity: ${JSON.stringify(placed)}`);
      else assert.ok(placed.name.left >= placed.qty.right - 0.5, `the name before its quantity: ${JSON.stringify(placed)}`);

      const { height, drawn } = await page.evaluate(scrollThroughList, { where, fraction: 0, scroll: false });
      assert.ok(height > 3 * 860, `a list longer than three windows (${height} px)`);
      assert.ok(drawn < 200, `${drawn} of ${EXPENSES + 1} rows drawn`);
      for (const fraction of LIST_PLACES) {
        await page.evaluate(scrollThroughList, { where, fraction, scroll: true });
        await eventually(async () => {
          const seen = await page.evaluate(scrollThroughList, { where, fraction, scroll: false });
          assert.deepEqual(seen.gaps, [], `at ${fraction * 100} %: no row over ${JSON.stringify(seen)}`);
          assert.ok(seen.drawn < 200, `${seen.drawn} rows drawn at ${fraction * 100} %`);
        });
      }
    } finally {
      await app.stop();
    }
  });
}
