// A farmer's text may be one long word (a name typed without spaces, a pasted
// reference): on every page that shows it, in its cards and its table cells,
// it breaks inside its card rather than widen the card or scroll the page
// sideways, at the smallest and the usual window, in Arabic and in French.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, hostSql } from './steps.mjs';
import { flockApp } from './flock.mjs';
import { eventTexts, openCard, openMenu } from './events.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();

/** Eighty characters without a space. */
const WORD = 'BergerieDuGrandPlateauAuNordDuVillageDerriereLaSourceEtLeVieuxPuitsCommunalDuDouar'.slice(0, 80);
const today = new Date().toLocaleDateString('sv-SE');

function longWordFarm() {
  const stmts = [];
  const add = (sql, params = []) => stmts.push({ sql, params });
  add('INSERT INTO zones (id, name, capacity, notes) VALUES (1, ?, 40, ?)', [WORD, WORD]);
  add("INSERT INTO purchases (id, date, source, total_price, notes) VALUES (1, ?, ?, 0, ?)", [today, WORD, WORD]);
  add(
    "INSERT INTO animals (id, code, sex, breed, birth_date, name, origin, entry_date, zone_id, notes) VALUES (1, 'F-0001', 'F', ?, '2020-03-01', ?, 'initial', '2024-01-01', 1, ?)",
    [WORD, WORD, WORD],
  );
  add("INSERT INTO animals (id, code, sex, birth_date, origin, entry_date, status, status_date) VALUES (2, 'F-0002', 'M', '2023-01-01', 'initial', '2024-01-01', 'sold', ?)", [today]);
  add("INSERT INTO sales (animal_id, date, buyer, price, notes) VALUES (2, ?, ?, 1500, ?)", [today, WORD, WORD]);
  add(
    "INSERT INTO animals (id, code, sex, birth_date, origin, entry_date, status, status_date, status_reason) VALUES (3, 'F-0003', 'M', '2023-01-01', 'initial', '2024-01-01', 'dead', ?, ?)",
    [today, WORD],
  );
  add('INSERT INTO lambings (ewe_id, date, born_alive, stillborn, notes) VALUES (1, ?, 1, 0, ?)', [today, WORD]);
  add("INSERT INTO treatment_types (id, name, kind, notes) VALUES (1, ?, 'vaccine', ?)", [WORD, WORD]);
  add('INSERT INTO treatments (id, date, type_id, dose, cost, notes, zone_name) VALUES (1, ?, 1, ?, 0, ?, ?)', [today, WORD, WORD, WORD]);
  add('INSERT INTO treatment_animals (treatment_id, animal_id) VALUES (1, 1)');
  add("INSERT INTO expenses (date, category, amount, notes) VALUES (?, 'feed', 300, ?)", [today, WORD]);
  add("INSERT INTO incomes (date, category, amount, notes) VALUES (?, 'wool', 200, ?)", [today, WORD]);
  add("INSERT INTO feed_types (id, name, unit, notes) VALUES (1, ?, 'kg', ?)", [WORD, WORD]);
  add("INSERT INTO feed_moves (type_id, date, kind, qty, unit_price, total, supplier, notes) VALUES (1, ?, 'in', 100, 3, 300, ?, ?)", [today, WORD, WORD]);
  add('INSERT INTO lessons (id, title, subtitle, icon) VALUES (100, ?, ?, ?)', [WORD, WORD, '📘']);
  return stmts;
}

/** In the page: how far the page and each card reach past their width, and whether the word shows. */
function overflow(word) {
  const root = document.documentElement;
  const cards = [...document.querySelectorAll('main .card, main section')]
    .filter((card) => card.scrollWidth > card.clientWidth + 1)
    .map((card) => `${card.querySelector('h3, h2')?.textContent.slice(0, 30) ?? card.className}: ${card.scrollWidth - card.clientWidth} px`);
  const main = document.querySelector('main');
  const shown = main.textContent.includes(word) || [...main.querySelectorAll('input')].some((input) => input.value === word);
  return { page: root.scrollWidth - root.clientWidth, cards, shown };
}

for (const lang of ['fr', 'ar']) {
  test(`a farmer's long word in ${lang} breaks inside its card on every page`, async () => {
    const t = eventTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة الكلمات الطويلة' : 'Ferme des Mots Longs');
    try {
      const { page, host } = app;
      await hostSql(host, 'db_batch', { stmts: longWordFarm() });
      const pages = [t.zones, t.animals, t.treatments, t.births, t.sales, t.expenses, t.feed, t.training];
      const wide = [];
      for (const [width, height] of [
        [1024, 680],
        [1360, 860],
      ]) {
        await page.setViewportSize({ width, height });
        const visit = async (label, open) => {
          await open();
          // Looked at once the page shows the word.
          await eventually(async () => assert.ok((await page.evaluate(overflow, WORD)).shown, `${label}: the long word is shown`));
          const seen = await page.evaluate(overflow, WORD);
          if (seen.page > 0 || seen.cards.length) wide.push([`${label} at ${width} x ${height}`, seen.page, seen.cards]);
        };
        for (const label of pages) await visit(label, () => openMenu(page, label));
        await visit('card', () => openCard(page, t, 'F-0001'));
      }
      assert.deepEqual(wide, []);
    } finally {
      await app.stop();
    }
  });
}
