// The ewe ranking in each language: sorting, grouping by breed, a breed
// chosen and cleared, the ewes that left, and printing every row of a
// table longer than the window renders (print stubbed).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, hostSql } from './steps.mjs';
import { flockApp, flockTexts, openPage } from './flock.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();

const EXTRA = 250;

/** Four ewes with known balances, and many more without lambs to make the table long. */
async function seedEwes(host) {
  const stmts = [];
  const ewe = (code, breed, birth, status, price) =>
    stmts.push({
      sql: "INSERT INTO animals (code, sex, breed, birth_date, status, origin, entry_date, purchase_price) VALUES (?, 'F', ?, ?, ?, 'initial', '2019-01-01', ?)",
      params: [code, breed, birth, status, price],
    });
  ewe('S-0001', 'Sardi', '2016-01-01', 'active', 1200);
  ewe('S-0002', "D'man", '2019-01-01', 'active', null);
  ewe('S-0003', 'Sardi', '2020-01-01', 'active', null);
  ewe('S-0004', null, '2018-01-01', 'sold', null);
  for (let i = 0; i < EXTRA; i++) ewe(`S-${String(1000 + i)}`, 'Timahdite', '2018-06-01', 'active', null);
  const lambs = [
    ['S-0101', 2, '2023-02-01', 'sold', 1500],
    ['S-0102', 2, '2023-02-01', 'sold', 1500],
    ['S-0103', 2, '2024-02-01', 'sold', 1500],
    ['S-0104', 2, '2024-02-01', 'active', null],
    ['S-0105', 3, '2024-03-01', 'sold', 800],
  ];
  stmts.push({
    sql: "INSERT INTO lambings (ewe_id, date, born_alive, stillborn) VALUES (2, '2023-02-01', 2, 0), (2, '2024-02-01', 2, 0), (3, '2024-03-01', 1, 0)",
    params: [],
  });
  for (const [code, dam, birth, status, price] of lambs) {
    stmts.push({
      sql: "INSERT INTO animals (code, sex, birth_date, status, origin, entry_date, dam_id) VALUES (?, 'M', ?, ?, 'born', ?, ?)",
      params: [code, birth, status, birth, dam],
    });
    if (price) {
      stmts.push({
        sql: "INSERT INTO sales (animal_id, date, price) VALUES ((SELECT id FROM animals WHERE code = ?), '2024-09-01', ?)",
        params: [code, price],
      });
    }
  }
  // A lamb bought at foot with S-0003: her offspring, no lamb of a farm lambing.
  stmts.push({
    sql: "INSERT INTO animals (code, sex, birth_date, status, origin, entry_date, dam_id) VALUES ('S-0106', 'M', '2024-05-01', 'active', 'purchased', '2024-06-01', 3)",
    params: [],
  });
  await hostSql(host, 'db_batch', { stmts });
}

const eweRows = (page) => page.locator('.card table.ranking > tbody > tr.clickable > td:first-child b').allTextContents();

for (const lang of ['ar', 'fr']) {
  test(`ewe ranking in ${lang}: sort, group by breed, choose a breed, print`, async () => {
    const t = flockTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة النعاج' : 'Ferme des Brebis');
    try {
      const { page, host } = app;
      await seedEwes(host);
      await openPage(page, lang, 'ewes');
      await page.getByRole('heading', { name: t.ewePerf }).waitFor();
      const table = page.locator('.card table.ranking');
      await table.waitFor();

      // Ungrouped, by balance: the highest first; the long list is windowed.
      await page.getByRole('checkbox', { name: t.groupByBreed }).uncheck();
      await table.getByRole('columnheader', { name: t.balance }).click();
      await table.getByRole('columnheader', { name: `${t.balance} ▾` }).waitFor();
      await eventually(async () => assert.deepEqual((await eweRows(page)).slice(0, 2), ['S-0002', 'S-0003']));
      const onScreen = (await eweRows(page)).length;
      assert.ok(onScreen < EXTRA, `${onScreen} rows rendered of ${EXTRA + 3}`);

      // Grouped: D'man before Sardi, and the breed rows.
      await page.getByRole('checkbox', { name: t.groupByBreed }).check();
      await eventually(async () => assert.equal(await table.locator('tr.group-row').first().textContent(), lang === 'ar' ? '🧬 الدمان (1)' : "🧬 D'man (1)"));

      // A breed row of the summary chooses the breed; the clear button returns to all.
      const sardi = lang === 'ar' ? 'الصردي' : 'Sardi';
      // Sardi: one farm lambing of one lamb, and a lamb bought at foot: 1,00 lamb per lambing.
      const summaryCells = (breed) => page.locator('.card table.breed-ranking tr', { hasText: breed }).locator('td').allInnerTexts();
      await eventually(async () => assert.deepEqual((await summaryCells(sardi)).slice(0, 5), [sardi, '2', '1', '2', '1,00']));
      await eventually(async () => assert.deepEqual((await summaryCells(lang === 'ar' ? 'الدمان' : "D'man")).slice(2, 5), ['2', '4', '2,00']));
      await page.locator('.card table.small tr', { hasText: sardi }).click();
      await page.getByRole('button', { name: `✕ ${sardi}` }).waitFor();
      await eventually(async () => assert.deepEqual(await eweRows(page), ['S-0003', 'S-0001']));
      await page.getByRole('button', { name: `✕ ${sardi}` }).click();

      // The ewes that left show with the status box unticked.
      await page.getByRole('checkbox', { name: t.active, exact: true }).uncheck();
      await table.getByRole('columnheader', { name: t.code, exact: true }).click();
      await eventually(async () => assert.deepEqual((await eweRows(page)).slice(0, 1), ['S-0004']));
      await eventually(async () => assert.equal(await table.locator('tr', { hasText: 'S-0004' }).locator('.badge.sold').count(), 1));

      // Printing renders every row while the print runs.
      await page.evaluate(() => {
        window.print = () => {
          globalThis.__printedRows = document.querySelectorAll('table.ranking > tbody > tr.clickable').length;
        };
      });
      await page.getByRole('button', { name: t.print }).click();
      await eventually(async () => assert.equal(await page.evaluate(() => globalThis.__printedRows), EXTRA + 4));
    } finally {
      await app.stop();
    }
  });
}
