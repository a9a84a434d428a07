// The real window shows the card of a ewe of an Arabic farm, right to left,
// and a screenshot of it is saved; the sales page's month input is checked to
// be a real month field in this web view.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { invokeInPage, newFarmInWindow, saveScreenshot, windowForFile } from './window.mjs';
import { eventually } from '../settle.mjs';

const app = await windowForFile();
const { session } = app;

async function screenshot(name) {
  const png = await saveScreenshot(session, name);
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
}

test('the card of a ewe of an Arabic farm reads right to left in the window', async () => {
  await newFarmInWindow(app, 'ضيعة البطاقة');

  const animal = (code, sex, birth, tag, name, dam) => ({
    sql: "INSERT INTO animals (code, sex, breed, birth_date, ear_tag, name, dam_id, origin, entry_date, zone_id, notes) VALUES (?, ?, 'Sardi', ?, ?, ?, ?, ?, '2021-01-01', 1, ?)",
    params: [code, sex, birth, tag, name, dam, dam ? 'born' : 'initial', dam ? null : 'تلد كل سنة\nهادئة'],
  });
  const [status] = await invokeInPage(session, 'db_batch', {
    stmts: [
      { sql: "INSERT INTO zones (name) VALUES ('الزريبة')", params: [] },
      animal('S-0001', 'F', '2019-03-01', '45', 'أم السعد', null),
      animal('S-0002', 'F', '2023-02-10', null, null, 1),
      animal('S-0003', 'M', '2024-02-12', null, null, 1),
      { sql: "INSERT INTO lambings (ewe_id, date, born_alive, stillborn) VALUES (1, '2023-02-10', 1, 0), (1, '2024-02-12', 1, 1)", params: [] },
      { sql: "INSERT INTO weights (animal_id, date, kg) VALUES (1, '2024-05-01', 48.5), (1, '2025-01-10', 52)", params: [] },
      { sql: "INSERT INTO treatment_types (name, kind) VALUES ('إنتيروتوكس', 'vaccine')", params: [] },
      { sql: "INSERT INTO treatments (date, type_id, dose, next_date) VALUES ('2025-01-05', 1, '2 مل', '2026-01-05')", params: [] },
      { sql: 'INSERT INTO treatment_animals (treatment_id, animal_id) VALUES (1, 1)', params: [] },
    ],
  });
  assert.equal(status, 200);

  // The tag search opens the card of the one animal it finds.
  await session.execute(`
    const input = document.querySelector('input.tag-search');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, '45');
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.form.requestSubmit();`);
  const heading = await app.waitFor(`() => document.querySelector('.animal-card .chips') && document.querySelector('.page-head h2').textContent`);
  assert.equal(heading, 'بطاقة الحيوان: S-0001 · #45 · أم السعد');
  await eventually(async () => assert.deepEqual(await session.execute('return [document.documentElement.lang, document.documentElement.dir]'), ['ar', 'rtl']));
  await eventually(async () => {
    const chips = await session.execute(`return [...document.querySelectorAll('.animal-card .chip')].map((c) => c.textContent)`);
    assert.deepEqual(chips, ['♂ S-0003', '♀ S-0002']);
  });
  // Right to left: the photo square stands at the right of the identity card.
  await eventually(async () => {
    const [photoRight, cardRight] = await session.execute(
      `const p = document.querySelector('.id-photo'); return [p.getBoundingClientRect().right, p.closest('.card').getBoundingClientRect().right]`,
    );
    assert.ok(cardRight - photoRight < 40, `the photo ends ${cardRight - photoRight}px from the card's right edge`);
  });
  await screenshot('card-ar.png');

  // The month field of the sales page is a month input in this web view, not a plain text box.
  await session.execute(`[...document.querySelectorAll('nav.nav button')].find((b) => b.textContent.includes('المبيعات')).click()`);
  const type = await app.waitFor(`() => { const i = document.querySelector('.filter-bar input'); return i && i.type; }`);
  assert.equal(type, 'month');
  await screenshot('sales-ar.png');
});
