// Every long list drawn around the view shows rows over the whole part of the
// window it takes, at every place it is scrolled to, on a farm whose rows are
// of several heights (one line, a verdict with its reasons, a wrapped cause):
// the sales page's three lists, the ewe ranking with the sold and dead ewes,
// the flock, the births and the feed history, in both languages.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, hostSql } from './steps.mjs';
import { flockApp, flockTexts } from './flock.mjs';
import { eventTexts, openMenu } from './events.mjs';
import { coveredAllTheWay, windowedFarm } from '../windowed.mjs';

const browser = await browserForFile();

for (const lang of ['fr', 'ar']) {
  test(`long lists in ${lang}: rows over the whole window at every place`, async () => {
    const t = eventTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة القوائم الطويلة' : 'Ferme des Longues Listes');
    try {
      const { page, host } = app;
      const evaluate = (fn, arg) => page.evaluate(fn, arg);
      await page.setViewportSize({ width: 1360, height: 860 });
      await hostSql(host, 'db_batch', { stmts: windowedFarm() });

      await openMenu(page, t.sales);
      await page.getByRole('button', { name: t.allMonths, exact: true }).click();
      for (const card of [`✝ ${t.deaths}`, `🧶 ${t.otherIncome}`, t.salesList]) {
        await page.locator('.card', { hasText: card }).locator('tbody > tr:not(.spacer)').first().waitFor();
      }
      for (const card of [`✝ ${t.deaths}`, `🧶 ${t.otherIncome}`, t.salesList, `✝ ${t.deaths}`]) await coveredAllTheWay(evaluate, { card }, card);
      // The deaths end before the other incomes beside them: their card ends with its last row, never an empty card below it.
      const below = await page
        .locator('.card', { hasText: `✝ ${t.deaths}` })
        .evaluate((card) => card.getBoundingClientRect().bottom - card.querySelector('table').getBoundingClientRect().bottom);
      assert.ok(below < 40, `the card of deaths goes on ${below} px under its list`);

      await openMenu(page, flockTexts[lang].nav.ewes);
      await page.getByRole('checkbox', { name: t.s_active }).uncheck();
      await page.locator('table.ranking tfoot', { hasText: '(720)' }).waitFor();
      await coveredAllTheWay(evaluate, { selector: 'table.ranking > tbody' }, 'ewe ranking');

      await openMenu(page, t.animals);
      await page.getByRole('combobox', { name: t.status }).selectOption('all');
      await coveredAllTheWay(evaluate, { selector: '.animal-list table > tbody' }, 'flock');

      await openMenu(page, t.births);
      await coveredAllTheWay(evaluate, { selector: '.page > .card:last-child > table > tbody' }, 'births');

      await openMenu(page, t.feed);
      await coveredAllTheWay(evaluate, { card: t.feedHistory }, 'feed history');
    } finally {
      await app.stop();
    }
  });
}
