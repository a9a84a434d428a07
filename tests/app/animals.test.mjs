// The real window shows the animals page of a farm in Arabic, right to
// left, and a screenshot of it is saved.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { invokeInPage, newFarmInWindow, saveScreenshot, windowForFile } from './window.mjs';
import { eventually } from '../settle.mjs';

const app = await windowForFile();
const { session } = app;

test('the animals page of an Arabic farm reads right to left in the window', async () => {
  await newFarmInWindow(app, 'ضيعة النافذة');

  const animals = [
    ['S-0001', 'F', 'Sardi', '2020-03-01', 'أم السعد'],
    ['S-0002', 'F', "D'man", '2021-06-15', null],
    ['S-0003', 'M', 'Sardi', '2019-01-10', null],
  ];
  const [status] = await invokeInPage(session, 'db_batch', {
    stmts: [
      { sql: "INSERT INTO zones (name) VALUES ('الزريبة')", params: [] },
      ...animals.map((row) => ({
        sql: "INSERT INTO animals (code, sex, breed, birth_date, name, origin, entry_date, zone_id, is_breeder) VALUES (?, ?, ?, ?, ?, 'initial', '2024-01-01', 1, 0)",
        params: row,
      })),
    ],
  });
  assert.equal(status, 200);

  await session.execute(`[...document.querySelectorAll('nav.nav button')].find((b) => b.textContent.includes('القطيع')).click()`);
  const heading = await app.waitFor(
    `() => document.querySelectorAll('.card table.table tbody tr').length === 3 && document.querySelector('.page-head h2').textContent`,
  );
  assert.equal(heading.replace(/\s+/g, ' ').trim(), 'القطيع (3)');
  await eventually(async () => assert.deepEqual(await session.execute('return [document.documentElement.lang, document.documentElement.dir]'), ['ar', 'rtl']));
  await eventually(async () => {
    const firstRow = await session.execute(
      `return [...document.querySelectorAll('.card table.table tbody tr:first-child td')].map((td) => td.textContent)`,
    );
    assert.equal(firstRow[0], 'S-0003');
    assert.equal(firstRow[2], '♂ حولي (للتسمين)');
    assert.equal(firstRow[3], 'الصردي');
  });
  // Right to left: the code column stands at the right of the table.
  await eventually(async () => {
    const [cellRight, tableRight] = await session.execute(
      `const t = document.querySelector('.card table.table'); return [t.querySelector('td').getBoundingClientRect().right, t.getBoundingClientRect().right]`,
    );
    assert.ok(tableRight - cellRight < 20, `first cell ends ${tableRight - cellRight}px from the table's right edge`);
  });

  const png = await saveScreenshot(session, 'animals-ar.png');
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
});
