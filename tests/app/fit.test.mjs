// The real window at its smallest size (1024 x 680) on a farm of long names
// and twelve-digit amounts: the dashboard's tiles write their amounts whole,
// the feed purchase and the add-animal dialogs keep Save in view and never
// scroll sideways, and a long animal name leaves the flock's rows short.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { invokeInPage, newFarmInWindow, saveScreenshot, TITLE, windowForFile } from './window.mjs';
import { resize, restore, windowSize } from './x11.mjs';
import { eventually } from '../settle.mjs';

const app = await windowForFile();
const { session } = app;

const click = (selector, text) =>
  session.execute(`[...document.querySelectorAll(arguments[0])].find((b) => b.textContent.includes(arguments[1])).click()`, [selector, text]);

const today = new Date().toLocaleDateString('sv-SE');
const longName = 'Zina la grande brebis blanche aux oreilles noires née chez le voisin de la vallée du Draa';

test('at 1024 x 680 the window shows amounts, dialogs and rows whole', async () => {
  await newFarmInWindow(app, 'ضيعة الحجم الصغير');
  restore(TITLE);
  resize(TITLE, 1024, 680);
  await eventually(() => assert.deepEqual(windowSize(TITLE), { width: 1024, height: 680 }));
  const [status] = await invokeInPage(session, 'db_batch', {
    stmts: [
      { sql: "INSERT INTO incomes (date, category, amount) VALUES (?, 'wool', 999999998765.49)", params: [today] },
      { sql: "INSERT INTO feed_types (name, unit) VALUES ('Aliment composé pour brebis en lactation de la coopérative du Moyen Atlas', 'kg')", params: [] },
      {
        sql: "INSERT INTO animals (code, sex, breed, birth_date, name, origin, entry_date) VALUES ('S-0001', 'F', 'Sardi', '2020-03-01', ?, 'initial', '2024-01-01'), ('S-0002', 'F', 'Sardi', '2021-03-01', NULL, 'initial', '2024-01-01')",
        params: [longName],
      },
    ],
  });
  assert.equal(status, 200);

  // The dashboard's tiles: every amount's text within its tile, on one line.
  await click('nav.nav button', '🔭');
  await click('nav.nav button', '📊');
  const tiles = await app.waitFor(`() => {
    const values = [...document.querySelectorAll('.stat-value')];
    if (!values.some((v) => v.textContent.includes('765,49'))) return null;
    return values.map((v) => [v.textContent, Math.ceil(v.querySelector('.stat-text').getBoundingClientRect().width), v.clientWidth]);
  }`);
  // The tiles step their font down as they are laid out: wait until none is cut.
  await eventually(async () => {
    const cut = await session.execute(
      `return [...document.querySelectorAll('.stat-value')].filter((v) => v.querySelector('.stat-text').getBoundingClientRect().width > v.clientWidth + 0.5).map((v) => v.textContent)`,
    );
    assert.deepEqual(cut, [], JSON.stringify(tiles));
  });
  await saveScreenshot(session, 'fit-dashboard-ar.png');

  // The feed purchase with its long feed name, then the add-animal dialog: Save in view, nothing sideways.
  const dialogFits = `() => {
    const body = document.querySelector('.modal .modal-body');
    const save = document.querySelector('.modal .form-actions .btn.primary');
    if (!body || !save) return null;
    const b = body.getBoundingClientRect();
    const s = save.getBoundingClientRect();
    return { saveInView: s.bottom <= b.bottom + 0.5 && s.top >= b.top - 0.5 && s.bottom <= window.innerHeight, sideways: body.scrollWidth - body.clientWidth };
  }`;
  await click('nav.nav button', '🌾');
  await app.waitFor(`() => document.querySelector('.page-head .btn.primary:not(:disabled)')`);
  await click('.page-head .btn.primary', '🛒');
  await app.waitFor(dialogFits);
  await saveScreenshot(session, 'fit-feed-buy-ar.png');
  await eventually(async () => assert.deepEqual(await session.execute(`return (${dialogFits})()`), { saveInView: true, sideways: 0 }));
  await session.execute(`document.querySelector('.modal .modal-head button').click()`);
  await app.waitFor(`() => !document.querySelector('.modal')`);

  await click('nav.nav button', 'القطيع');
  await app.waitFor(`() => document.querySelectorAll('.animal-list tbody tr').length === 2`);
  await eventually(async () => {
    const tallest = await session.execute(`return Math.max(...[...document.querySelectorAll('.animal-list tbody tr')].map((r) => r.getBoundingClientRect().height))`);
    assert.ok(tallest < 64, `a flock row is ${tallest}px tall`);
  });
  await click('.page-head .btn.primary', '+');
  await app.waitFor(dialogFits);
  await saveScreenshot(session, 'fit-add-animal-ar.png');
  await eventually(async () => assert.deepEqual(await session.execute(`return (${dialogFits})()`), { saveInView: true, sideways: 0 }));
  await session.execute(`document.querySelector('.modal .modal-head button').click()`);
  await app.waitFor(`() => !document.querySelector('.modal')`);
  restore(TITLE);
});
