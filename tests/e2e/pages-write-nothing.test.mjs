// Looking writes nothing: on a farm with a feed type already booked today, a
// lamb alert, a zone and a lesson, opening every page of the menu, then
// reopening the farm, leaves every row of the farm, its time of change
// included, and the audit as they were.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, hostSql, switchFarm } from './steps.mjs';
import { flockApp, localDay } from './flock.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();

const TABLES = [
  'settings', 'purchases', 'lambings', 'animals', 'weights', 'sales', 'treatment_types', 'treatments',
  'treatment_animals', 'expenses', 'incomes', 'audit_log', 'lessons', 'lesson_slides', 'feed_types', 'feed_moves',
  'zones', 'sync_tombstones',
];

async function farmRows(host) {
  const out = {};
  for (const t of TABLES) out[t] = await hostSql(host, 'db_select', { sql: `SELECT * FROM ${t} ORDER BY rowid`, params: [] });
  return out;
}

test('opening every page and reopening the farm writes nothing', async () => {
  const app = await flockApp(browser, 'fr', 'Ferme du Regard');
  try {
    const { page, host } = app;
    const stmts = [
      ["INSERT INTO zones (id, name) VALUES (1, 'Est')"],
      ["INSERT INTO animals (id, code, sex, breed, birth_date, origin, entry_date, zone_id) VALUES (1, 'S-0001', 'F', 'Sardi', '2020-03-10', 'initial', '2022-01-05', 1)"],
      ["INSERT INTO lambings (id, ewe_id, date, born_alive) VALUES (1, 1, ?, 1)", [localDay(-70)]],
      ["INSERT INTO animals (id, code, sex, birth_date, dam_id, origin, entry_date, lambing_id) VALUES (2, 'S-0002', 'F', ?, 1, 'born', ?, 1)", [localDay(-70), localDay(-70)]],
      ["INSERT INTO feed_types (id, name, unit, rate_qty, rate_period, auto_until) VALUES (1, 'Orge', 'kg', 10, 'day', ?)", [localDay()]],
      ["INSERT INTO feed_moves (type_id, date, kind, qty, total) VALUES (1, ?, 'in', 400, 1200)", [localDay(-3)]],
      ["INSERT INTO lessons (id, title) VALUES (1, 'Agnelage')"],
      ["INSERT INTO lesson_slides (lesson_id, sort, title) VALUES (1, 0, 'Avant')"],
    ];
    await hostSql(host, 'db_batch', { stmts: stmts.map(([sql, params = []]) => ({ sql, params })) });
    const before = await farmRows(host);

    const entries = page.locator('nav.nav button');
    const count = await entries.count();
    assert.ok(count >= 13, `${count} menu entries`);
    for (let i = 0; i < count; i++) {
      await entries.nth(i).click();
      await eventually(async () => assert.equal(await entries.nth(i).getAttribute('aria-current'), 'page'));
      await page.locator('main .page-head, main h1, main h2').first().waitFor();
    }
    await switchFarm(page, 'fr');
    await page.locator('.farm-picker .farm-item', { hasText: 'Ferme du Regard' }).click();
    // The dashboard again, its lamb alert shown.
    await page.locator('.alert-card', { hasText: 'S-0002' }).waitFor();

    assert.deepEqual(await farmRows(host), before);
  } finally {
    await app.stop();
  }
});
