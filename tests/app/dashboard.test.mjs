// The real window shows the dashboard of an Arabic farm with its two charts
// drawn right to left, and a screenshot of it is saved; the overview's print
// button prints the page and leaves the window answering the driver.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { existsSync } from 'node:fs';
import { invokeInPage, newFarmInWindow, printFromPage, saveScreenshot, windowForFile } from './window.mjs';
import { dictionaries } from '../e2e/dictionary.mjs';
import { eventually } from '../settle.mjs';

const app = await windowForFile();
const { session } = app;

const month = (back) => {
  const d = new Date();
  d.setDate(1);
  d.setMonth(d.getMonth() - back);
  return d.toLocaleDateString('sv-SE').slice(0, 7);
};

test('the dashboard of an Arabic farm shows its charts right to left; printing does not hold the window', async () => {
  await newFarmInWindow(app, 'ضيعة الأرقام');
  const [status] = await invokeInPage(session, 'db_batch', {
    stmts: [
      {
        sql: "INSERT INTO animals (code, sex, birth_date, is_breeder, origin, entry_date) VALUES ('S-0001', 'F', '2019-01-01', 1, 'initial', ?), ('S-0002', 'F', '2020-01-01', 1, 'initial', ?)",
        params: [`${month(8)}-01`, `${month(3)}-01`],
      },
      { sql: "INSERT INTO expenses (date, category, amount) VALUES (?, 'feed', 800), (?, 'equipment', 2500), (?, 'health', 300)", params: [`${month(0)}-01`, `${month(4)}-10`, `${month(6)}-05`] },
      { sql: "INSERT INTO incomes (date, category, amount) VALUES (?, 'wool', 1200)", params: [`${month(2)}-15`] },
    ],
  });
  assert.equal(status, 200);
  await session.execute(`[...document.querySelectorAll('nav.nav button')].find((b) => b.textContent.includes('🔭')).click()`);
  await session.execute(`[...document.querySelectorAll('nav.nav button')].find((b) => b.textContent.includes('📊')).click()`);
  const bars = await app.waitFor(`() => document.querySelectorAll('.money-chart .recharts-bar-rectangle').length`);
  assert.ok(bars >= 3, `${bars} bars`);
  await app.waitFor(`() => document.querySelector('.herd-chart .recharts-area')`);
  // The newest month stands at the left end, and the Y axis on the right.
  await eventually(async () => {
    const ticks = await session.execute(
      `return [...document.querySelectorAll('.money-chart .recharts-cartesian-axis-tick-value')]
         .map((n) => [n.getBoundingClientRect().x, n.textContent]).filter((n) => /^\\d{4}-\\d{2}$/.test(n[1]))
         .sort((a, b) => a[0] - b[0]).map((n) => n[1])`,
    );
    assert.equal(ticks[0], month(0));
  });
  await eventually(async () => {
    const [axisLeft, chartLeft, chartRight] = await session.execute(
      `const xs = [...document.querySelectorAll('.money-chart .recharts-cartesian-axis-tick-value')]
         .filter((n) => /^\\d{1,3}(?:[\u202f\u00a0 ]\\d{3})*$/.test(n.textContent)).map((n) => n.getBoundingClientRect().left);
       const c = document.querySelector('.money-chart .chart').getBoundingClientRect();
       return [Math.min(...xs), c.left, c.right]`,
    );
    assert.ok(axisLeft > (chartLeft + chartRight) / 2, 'the Y axis stands in the right half');
  });
  const png = await saveScreenshot(session, 'dashboard-ar.png');
  assert.equal(png.subarray(1, 4).toString(), 'PNG');

  await session.execute(`[...document.querySelectorAll('nav.nav button')].find((b) => b.textContent.includes('🔭')).click()`);
  await app.waitFor(`() => document.querySelector('.by-year')`);
  assert.ok(existsSync(await printFromPage(app, '🖨 ' + dictionaries.ar.print)), 'no PDF was written');
  // The page still answers after the print request: nothing holds the driver.
  await eventually(async () => assert.equal(await session.execute('return document.documentElement.dir'), 'rtl'));
  await saveScreenshot(session, 'overview-ar.png');
});
