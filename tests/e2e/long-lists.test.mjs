// Long lists drawn around the view only: on the sales page of all months, with
// more sales and more other incomes than a list renders whole, each list shows
// its rows wherever the page is scrolled inside it, though the list above
// changes height as it is scrolled.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, hostSql } from './steps.mjs';
import { flockApp } from './flock.mjs';
import { eventTexts, openMenu } from './events.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();
const COUNT = 260;

async function seed(host) {
  const stmts = [];
  for (let i = 1; i <= COUNT; i++) {
    const day = `2023-${String((i % 12) + 1).padStart(2, '0')}-${String((i % 28) + 1).padStart(2, '0')}`;
    stmts.push({
      sql: "INSERT INTO animals (id, code, sex, birth_date, origin, entry_date, status, status_date) VALUES (?, ?, 'M', '2022-01-01', 'initial', '2022-01-01', 'sold', ?)",
      params: [i, `V-${String(i).padStart(4, '0')}`, day],
    });
    // Some buyers' names wrap: the sale rows are not all of one height.
    stmts.push({
      sql: 'INSERT INTO sales (animal_id, date, buyer, price) VALUES (?, ?, ?, ?)',
      params: [i, day, i % 3 ? 'Souk' : 'Maquignon du grand marché hebdomadaire de la vallée', 900 + i],
    });
    stmts.push({ sql: "INSERT INTO incomes (date, category, amount, notes) VALUES (?, 'wool', ?, ?)", params: [day, 100 + i, `Laine ${i}`] });
  }
  await hostSql(host, 'db_batch', { stmts });
}

/** Scrolls the window through the card; at each place one of its rows must come into view. */
async function rowsAllTheWay(page, card, label) {
  const { top, bottom, view } = await card.evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { top: r.top + window.scrollY, bottom: r.bottom + window.scrollY, view: window.innerHeight };
  });
  for (let y = Math.round(top); y < bottom - view; y += Math.round(view * 0.7)) {
    await page.evaluate((to) => window.scrollTo(0, to), y);
    await eventually(async () => {
      const shown = await card.evaluate((el) =>
        [...el.querySelectorAll('tbody > tr:not(.spacer)')].some((row) => {
          const r = row.getBoundingClientRect();
          return r.bottom > 0 && r.top < window.innerHeight;
        }),
      );
      assert.ok(shown, `${label}: no row in view at ${y}px`);
    });
  }
}

for (const lang of ['fr', 'ar']) {
  test(`sales page in ${lang}: both long lists show their rows all the way down`, async () => {
    const t = eventTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة القوائم' : 'Ferme des Listes');
    try {
      const { page, host } = app;
      await page.setViewportSize({ width: 1360, height: 860 });
      await seed(host);
      await openMenu(page, t.sales);
      await page.getByRole('button', { name: t.allMonths, exact: true }).click();
      const sales = page.locator('.card', { hasText: t.salesList });
      const others = page.locator('.card', { hasText: `🧶 ${t.otherIncome}` });
      await others.locator('tbody > tr:not(.spacer)').first().waitFor();
      await rowsAllTheWay(page, sales, 'sales');
      await rowsAllTheWay(page, others, 'other incomes');
      // Back up through the sales list, which changes its height again.
      await rowsAllTheWay(page, others, 'other incomes, second pass');
    } finally {
      await app.stop();
    }
  });
}
