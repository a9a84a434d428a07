// Chart axes on a farm of very large amounts: the dashboard's and the
// overview's money charts write their Y figures grouped or short ("1,2 Md"),
// in the page's language, each whole inside its chart, on round gridlines.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, hostSql } from './steps.mjs';
import { flockApp, localDay } from './flock.mjs';
import { eventTexts, openMenu } from './events.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();

/** The Y axis figures of the chart in the card, and those drawn outside the chart's box. */
function yAxis(card) {
  return card.evaluate((el) => {
    const svg = el.querySelector('.chart');
    const box = svg.getBoundingClientRect();
    const ticks = [...el.querySelectorAll('.recharts-yAxis-tick-labels .recharts-cartesian-axis-tick-value')];
    return {
      texts: ticks.map((tick) => tick.textContent),
      cut: ticks.filter((tick) => {
        const r = tick.getBoundingClientRect();
        return r.left < box.left - 0.5 || r.right > box.right + 0.5;
      }).length,
    };
  });
}

for (const lang of ['ar', 'fr']) {
  test(`chart axes in ${lang}: figures grouped or short, whole`, async () => {
    const t = eventTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة المبالغ' : 'Ferme des Montants');
    try {
      const { page, host } = app;
      await page.setViewportSize({ width: 1024, height: 680 });
      await hostSql(host, 'db_batch', {
        stmts: [
          { sql: "INSERT INTO incomes (date, category, amount) VALUES (?, 'wool', 1200000000000)", params: [localDay()] },
          { sql: "INSERT INTO expenses (date, category, amount) VALUES (?, 'feed', 45000)", params: [localDay()] },
        ],
      });
      const short = new RegExp(`^-?\\d{1,3}(?:[\u202f\u00a0 ]\\d{3})*(?:,\\d)? (?:${t.axisMillions.replace('{n} ', '')}|${t.axisBillions.replace('{n} ', '')})$`);
      const grouped = /^-?\d{1,3}(?:[\u202f\u00a0 ]\d{3})*$/;
      // The overview first: the dashboard, open from the start, reads the farm again when it is opened anew.
      for (const [menu, card] of [
        [t.overviewNav, '.card:has(.by-year)'],
        [t.dashboard, '.money-chart'],
      ]) {
        await openMenu(page, menu);
        const chart = page.locator(card);
        // The largest figure, 1 200 billions, is written short.
        await chart.locator('.recharts-yAxis-tick-labels .recharts-cartesian-axis-tick-value', { hasText: t.axisBillions.replace('{n} ', '') }).first().waitFor();
        await eventually(async () => {
          const { texts, cut } = await yAxis(chart);
          assert.ok(texts.length >= 2, menu);
          for (const text of texts) assert.ok(short.test(text) || grouped.test(text), `${menu}: "${text}"`);
          assert.equal(cut, 0, `${menu}: ${texts.join(' | ')}`);
        });
      }

      // A bar of 1 240 658 DH: every gridline on a round figure, written whole or exact.
      await hostSql(host, 'db_batch', {
        stmts: [
          { sql: 'DELETE FROM incomes', params: [] },
          { sql: "INSERT INTO incomes (date, category, amount) VALUES (?, 'wool', 1240658)", params: [localDay()] },
        ],
      });
      const million = t.axisMillions.replace('{n}', '');
      const round = ['0', '500 000', `1${million}`, `1,5${million}`].map((text) => text.replace(/\s+/g, ' '));
      for (const [menu, card] of [
        [t.overviewNav, '.card:has(.by-year)'],
        [t.dashboard, '.money-chart'],
      ]) {
        await openMenu(page, menu);
        const chart = page.locator(card);
        await eventually(async () => {
          const { texts } = await yAxis(chart);
          assert.deepEqual(texts.map((text) => text.replace(/[\u2066-\u2069]/g, '').replace(/[\s\u202f\u00a0]+/g, ' ')).sort(), [...round].sort(), menu);
        });
      }
    } finally {
      await app.stop();
    }
  });
}
