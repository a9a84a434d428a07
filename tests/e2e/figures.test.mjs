// The dashboard and the overview report in each language: a new farm's
// zeros and empty charts, then a farm with data (goal, tiles, feed alert,
// lamb alert hidden for the day, a sale from the dashboard, one booking of
// the automatic feed use however quickly the dashboard is opened), and the
// overview's tiles, by-year table and print.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile, createFarm, hostSql, passSetup, pickerInLanguage, startApp } from './steps.mjs';
import { localDay, toast } from './flock.mjs';
import { eventTexts, openMenu, scalar, seedAnimals } from './events.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();

const plain = (text) => text.replace(/[\u2066-\u2069]/g, '').replace(/[\u202f\u00a0]/g, ' ');

async function farmOfTarget(lang, name, target) {
  const app = await startApp(browser);
  await pickerInLanguage(app.page, lang);
  await createFarm(app.page, lang, name);
  await passSetup(app.page, lang, target);
  return app;
}

/** The value and sub-text of the tile with the label. */
async function tile(page, label) {
  const exact = new RegExp(`^${label.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);
  const stat = page.locator('.stat', { has: page.locator('.stat-label', { hasText: exact }) });
  const value = plain(await stat.locator('.stat-value').textContent());
  return { value, sub: (await stat.locator('.stat-sub').count()) ? plain(await stat.locator('.stat-sub').textContent()) : '' };
}

for (const lang of ['ar', 'fr']) {
  test(`dashboard and overview of a new farm in ${lang}`, async () => {
    const t = eventTexts[lang];
    const app = await farmOfTarget(lang, lang === 'ar' ? 'ضيعة جديدة' : 'Ferme Neuve', '1000');
    try {
      const { page } = app;
      const goal = page.locator('.card.goal');
      await goal.waitFor();
      await eventually(async () => assert.match(plain(await goal.textContent()), /0 \/ 1000 \(0%\)/));
      await eventually(async () => assert.match(plain(await goal.textContent()), new RegExp(`${t.remaining}: 1000`)));
      await eventually(async () => assert.equal(await goal.locator('.progress > div').evaluate((bar) => bar.style.width), '0%'));
      await eventually(async () => assert.equal(await page.locator('.alert-card').count(), 0));
      await eventually(async () => assert.deepEqual(await tile(page, t.herdTotal).then((x) => x.value), '0'));
      await eventually(async () => assert.equal((await tile(page, t.opMonth)).value, '0 DH'));
      // Both charts drawn over the months, with nothing in them.
      for (const chart of ['.herd-chart', '.money-chart']) {
        await page.locator(`${chart} .recharts-surface`).first().waitFor({ state: 'attached' });
      }
      await eventually(async () => assert.equal(await page.locator('.money-chart .recharts-bar-rectangle path').count(), 0));
      await page.getByText(t.nothingDue).waitFor();

      await openMenu(page, t.overviewNav);
      await page.locator('.stat').first().waitFor();
      for (const label of [t.totalExpenses, t.totalIncome, t.opResult, t.netResult]) assert.equal((await tile(page, label)).value, '0 DH');
      await eventually(async () => assert.equal(await page.getByText(t.since).count(), 0));
      await eventually(async () => assert.equal(await page.locator('.card .empty').count(), 3));
      await eventually(async () => assert.match(plain(await page.locator('.terms').textContent()), new RegExp(`= ${t.nowInFarm}0`)));
    } finally {
      await app.stop();
    }
  });

  test(`dashboard and overview of a farm with data in ${lang}`, async () => {
    const t = eventTexts[lang];
    const app = await farmOfTarget(lang, lang === 'ar' ? 'ضيعة الأرقام' : 'Ferme des Chiffres', '1000');
    try {
      const { page, host } = app;
      await page.locator('.card.goal').waitFor();
      await seedAnimals(host, [
        ['S-0001', 'F', '2019-01-01', 1],
        ['S-0002', 'F', '2019-02-01', 1],
        ['S-0003', 'M', localDay(-22), 0, null, 'AG1'],
        ['S-0004', 'M', '2023-06-01', 0, null, 'B4'],
      ]);
      await hostSql(host, 'db_batch', {
        stmts: [
          { sql: "INSERT INTO feed_types (name, unit, min_stock) VALUES ('Orge', 'kg', 50)", params: [] },
          { sql: "INSERT INTO feed_moves (type_id, date, kind, qty) VALUES (1, ?, 'in', 40)", params: [localDay(-10)] },
          // Eaten at 7 a week since a week back: booked when the types are read.
          { sql: "UPDATE feed_types SET rate_qty = 7, rate_period = 'week', auto_until = ? WHERE id = 1", params: [localDay(-7)] },
          { sql: "INSERT INTO expenses (date, category, amount) VALUES (?, 'feed', 400), (?, 'building', 5000), ('2023-03-01', 'fodder_x', 60)", params: [localDay(), localDay()] },
          { sql: "INSERT INTO incomes (date, category, amount) VALUES ('2023-05-01', 'wool', 300), ('2023-06-01', 'truffles', 80)", params: [] },
        ],
      });
      // Opening the dashboard twice quickly books the week's use once.
      const nav = page.locator('nav.nav');
      for (const label of [t.overviewNav, t.dashboard, t.overviewNav, t.dashboard]) await nav.getByRole('button', { name: label }).click();
      const alert = page.locator('.feed-alerts');
      await alert.waitFor();
      await eventually(async () => assert.equal(await scalar(host, 'SELECT COUNT(*) FROM feed_moves WHERE auto = 1'), 1));
      await eventually(async () => assert.equal(await scalar(host, 'SELECT qty FROM feed_moves WHERE auto = 1'), 7));
      await eventually(async () => assert.match(plain(await alert.textContent()), new RegExp(`Orge: 33 ${t.u_kg}`)));

      const goal = page.locator('.card.goal');
      await eventually(async () => assert.match(plain(await goal.textContent()), /2 \/ 1000 \(0.2%\)/));
      await eventually(async () => assert.equal(await goal.locator('.progress > div').evaluate((bar) => bar.style.width), '0.6%'));
      await eventually(async () => assert.equal((await tile(page, t.herdTotal)).value, '4'));
      await eventually(async () => assert.equal((await tile(page, t.capitalTotal)).value, '5 000 DH'));
      await eventually(async () => assert.equal((await tile(page, t.opMonth)).value, '400 DH'));
      const byCat = page.locator('.cat-table');
      await eventually(async () => assert.deepEqual(
        (await byCat.locator('tbody td:first-child').allTextContents()).map(plain),
        [t.capital, t.e_building, t.operating, t.e_feed, 'fodder_x'],
      ));

      // The lamb alert, hidden from the dashboard for the day.
      const lambs = page.locator('.alert-card', { hasText: 'S-0003' });
      await lambs.waitFor();
      await lambs.getByRole('button', { name: `🙈 ${t.hideAlert}` }).click();
      await lambs.waitFor({ state: 'detached' });

      // A sale from the dashboard updates the tiles.
      await page.getByRole('button', { name: `💵 ${t.recordSale}` }).click();
      const sale = page.getByRole('dialog', { name: `💵 ${t.recordSale}` });
      await sale.getByRole('checkbox', { name: /#B4/ }).check();
      await sale.getByRole('textbox', { name: new RegExp(`^${t.pricePerHead}`) }).fill('1500');
      await sale.getByRole('button', { name: t.save }).click();
      await toast(page, 'ok', t.saleDone);
      await page.waitForFunction(
        (label) => [...document.querySelectorAll('.stat')].some((s) => s.querySelector('.stat-label')?.textContent === label && s.querySelector('.stat-value')?.textContent === '3'),
        t.herdTotal,
      );
      await eventually(async () => assert.match((await tile(page, t.opProfit)).sub, /1 500 DH/));
      // Newest month at the left end and the Y axis on the right in Arabic; the other way in French.
      await eventually(async () => {
        const labels = await page.locator('.money-chart .recharts-cartesian-axis-tick-value').evaluateAll((nodes) =>
          nodes.map((n) => ({ x: n.getBoundingClientRect().x, text: n.textContent })).sort((a, b) => a.x - b.x),
        );
        const months = labels.filter((l) => /^\d{4}-\d{2}$/.test(l.text)).map((l) => l.text);
        const thisMonth = localDay().slice(0, 7);
        assert.equal(lang === 'ar' ? months[0] : months.at(-1), thisMonth);
        const box = await page.locator('.money-chart .chart').boundingBox();
        const amounts = labels.filter((l) => /^\d{1,3}(?:[\u202f\u00a0 ]\d{3})*$/.test(l.text));
        assert.ok(amounts.length > 1);
        for (const { x } of amounts) assert.equal(x > box.x + box.width / 2, lang === 'ar');
      });

      await openMenu(page, t.overviewNav);
      const years = page.locator('.by-year tbody tr');
      await years.first().waitFor();
      const rows = (await years.evaluateAll((trs) => trs.map((tr) => tr.textContent))).map(plain);
      assert.equal(rows.length, 2);
      assert.match(rows[0], /^2023.*0 DH.*60 DH.*380 DH.*320 DH$/);
      await eventually(async () => assert.match((await tile(page, t.totalIncome)).value, /1 880 DH/));
      await page.getByText('truffles').waitFor();
      await page.evaluate(() => {
        window.printed = 0;
        window.print = () => {
          window.printed += 1;
        };
      });
      await page.getByRole('button', { name: `🖨 ${t.print}` }).click();
      await eventually(async () => assert.equal(await page.evaluate(() => window.printed), 1));
    } finally {
      await app.stop();
    }
  });
}
