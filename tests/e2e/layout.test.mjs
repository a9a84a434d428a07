// Screens that fit: on a farm with a very long name, long ear tags, an unknown
// category of a long name and large amounts, the pages at the smallest window
// and a common one never scroll sideways, keep their parts inside their cards,
// and keep ear tags in their own order in Arabic.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, hostSql } from './steps.mjs';
import { flockApp, localDay } from './flock.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();
const sizes = [
  [1024, 680],
  [1360, 860],
];
// The tallest row a list may have: two lines of the flock, a verdict and its reasons in the ranking.
const rowHeight = { animals: 64, ewes: 160 };
// The menu's order.
const nav = { overview: 1, animals: 2, buy: 4, ewes: 7, sales: 8, feed: 10, settings: 13 };

async function seed(host) {
  const stmts = [];
  const add = (sql, params = []) => stmts.push({ sql, params });
  const longName = 'Zina la grande brebis blanche aux oreilles noires née chez le voisin de la vallée du Draa pendant la grande sécheresse';
  add("INSERT INTO zones (id, name) VALUES (1, 'Bergerie principale du haut de la colline')");
  for (let i = 1; i <= 12; i++) {
    add(
      "INSERT INTO animals (id, code, ear_tag, name, sex, breed, birth_date, origin, entry_date, purchase_price, zone_id) VALUES (?, ?, ?, ?, 'F', 'Sardi', '2019-03-10', 'purchased', '2022-01-05', 2450, 1)",
      [i, `S-${String(i).padStart(4, '0')}`, `MA-0000000${50 + i}`, i === 1 ? longName : null],
    );
  }
  // Every column of the ewe ranking filled: lambings, lambs alive, sold for millions and dead, on 30 ewes.
  const ewes = Array.from({ length: 30 }, (_, k) => (k < 12 ? k + 1 : k + 89));
  for (const i of ewes.slice(12)) {
    add(
      "INSERT INTO animals (id, code, ear_tag, sex, breed, birth_date, origin, entry_date, purchase_price, zone_id) VALUES (?, ?, ?, 'F', 'Timahdite', '2019-03-10', 'purchased', '2022-01-05', 2450, 1)",
      [i, `S-${String(i).padStart(4, '0')}`, `MA-000000${50 + i}`],
    );
  }
  for (const i of ewes) {
    const lambing = 200 + i;
    add('INSERT INTO lambings (id, ewe_id, date, born_alive, stillborn) VALUES (?, ?, ?, 3, 1)', [lambing, i, '2023-02-01']);
    for (const [k, status] of [[0, 'sold'], [1, 'dead'], [2, 'active']]) {
      const id = 1000 + i * 3 + k;
      add(
        "INSERT INTO animals (id, code, sex, birth_date, dam_id, origin, entry_date, lambing_id, status, status_date) VALUES (?, ?, 'M', '2023-02-01', ?, 'born', '2023-02-01', ?, ?, ?)",
        [id, `L-${id}`, i, lambing, status, status === 'active' ? null : '2023-09-01'],
      );
      if (status === 'sold') add("INSERT INTO sales (animal_id, date, price) VALUES (?, '2023-09-01', ?)", [id, 1234567.89 * (1 + (i % 3))]);
    }
  }
  add("INSERT INTO lambings (id, ewe_id, date, born_alive) VALUES (1, 1, ?, 1)", [localDay(-10)]);
  add("INSERT INTO animals (id, code, sex, birth_date, dam_id, origin, entry_date, lambing_id, zone_id) VALUES (20, 'S-0020', 'F', ?, 1, 'born', ?, 1, 1)", [localDay(-10), localDay(-10)]);
  add("INSERT INTO incomes (date, category, amount) VALUES ('2024-06-01', 'Catégorie venue du téléphone au nom vraiment très très long', 98765432.5)");
  add("INSERT INTO expenses (date, category, amount) VALUES ('2024-05-01', 'labor', 12345678.9), ('2023-05-01', 'feed', 9876543.21)");
  add("INSERT INTO feed_types (id, name, unit, rate_qty, rate_period, auto_until) VALUES (1, 'Paille de blé dur', 'bale', 7, 'week', ?)", [localDay()]);
  add("INSERT INTO feed_moves (type_id, date, kind, qty, total) VALUES (1, '2024-01-02', 'in', 400, 14000)");
  await hostSql(host, 'db_batch', { stmts });
}

/** How far the page scrolls sideways, and the parts that stick out of their card or dialog. */
function overflow(page) {
  return page.evaluate(() => {
    const se = document.scrollingElement;
    const out = [];
    for (const el of document.querySelectorAll('.content .card *, .modal *')) {
      const box = el.closest('.card, .modal');
      const r = el.getBoundingClientRect();
      const b = box.getBoundingClientRect();
      if (r.width > 0 && (r.right > b.right + 1 || r.left < b.left - 1)) out.push(`${el.tagName}.${el.className}: ${el.textContent.slice(0, 30)}`);
    }
    return { sideways: se.scrollWidth - se.clientWidth, scrollX: window.scrollX, out: out.slice(0, 5) };
  });
}

async function open(page, key) {
  await page.locator('nav.nav button').nth(nav[key]).click();
  await page.locator('nav.nav [aria-current=page]').nth(0).waitFor();
}

for (const lang of ['fr', 'ar']) {
  test(`every page fits the window in ${lang}`, async () => {
    const { page, host, stop } = await flockApp(browser, lang, 'Ferme du Haut Atlas');
    try {
      await seed(host);
      const checks = [
        ['overview', '.table.by-year'],
        ['animals', '.animal-list tbody tr'],
        ['buy', '.seg'],
        ['ewes', '.table.ranking tbody tr:not(.spacer)'],
        ['feed', '.feed-card .btn.dashed'],
        ['settings', '.seg'],
      ];
      for (const [w, h] of sizes) {
        await page.setViewportSize({ width: w, height: h });
        for (const [key, ready] of checks) {
          await open(page, key);
          await page.locator(ready).first().waitFor();
          await eventually(async () => assert.deepEqual(await overflow(page), { sideways: 0, scrollX: 0, out: [] }, `${key} at ${w}x${h}`));
          if (rowHeight[key]) {
            // No column is squeezed until its text stands a word a line.
            await eventually(async () => {
              const tallest = await page.locator(ready).evaluateAll((rows) => Math.max(...rows.map((r) => r.getBoundingClientRect().height)));
              assert.ok(tallest < rowHeight[key], `${key} at ${w}x${h}: a row ${tallest}px tall`);
            });
          }
        }
        // The sale dialog's price lines.
        await open(page, 'sales');
        await page.locator('.page-head .btn.primary').first().click();
        const boxes = page.locator('.modal .pick-list input[type=checkbox]');
        await boxes.first().waitFor();
        for (let i = 0; i < 3; i++) await boxes.nth(i).check();
        await page.locator('.modal .sale-lines').waitFor();
        await eventually(async () => assert.deepEqual(await overflow(page), { sideways: 0, scrollX: 0, out: [] }, `sale dialog at ${w}x${h}`));
        await page.keyboard.press('Escape');
        await page.locator('.modal').waitFor({ state: 'detached' });
      }

      // The settings toggles hold their text on one line.
      await open(page, 'settings');
      await eventually(async () => {
        const heights = await page.locator('.seg > button').evaluateAll((buttons) =>
          buttons.map((b) => b.getBoundingClientRect().height / (parseFloat(getComputedStyle(b).fontSize) * 1.5)),
        );
        assert.ok(heights.length > 0, 'no toggle on the settings page');
        for (const lines of heights) assert.ok(lines < 2.2, `a toggle breaks onto ${lines} lines`);
      });

      // A tag is its own left-to-right island: "#MA…" never turns into "MA…#".
      await open(page, 'animals');
      const dam = page.locator('.animal-list bdi[dir=ltr]', { hasText: '#MA-000000051' }).first();
      await dam.waitFor();
      await eventually(async () => assert.equal(await dam.evaluate((el) => getComputedStyle(el).direction), 'ltr'));
      // The long name is cut, whole in its tooltip.
      const name = page.locator('.animal-list .cut-text', { hasText: 'Zina' });
      await eventually(async () => assert.match(await name.getAttribute('title'), /sécheresse$/));
      await eventually(async () => assert.ok(await name.evaluate((el) => el.scrollWidth > el.clientWidth)));
    } finally {
      await stop();
    }
  });
}
