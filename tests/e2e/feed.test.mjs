// The feed page in each language: a type from a quick chip with its initial
// stock and price, a name taken, a purchase, a use above the stock refused
// and one within it, a count, a weekly rate started a week back with the
// consumption booked and the days left, then the rate stopped.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserForFile } from './steps.mjs';
import { countText } from './dictionary.mjs';
import { flockApp, localDay, toast } from './flock.mjs';
import { eventTexts, openMenu, scalar } from './events.mjs';
import { eventually } from '../settle.mjs';

const browser = await browserForFile();

const plain = (text) => text.replace(/[\u2066-\u2069]/g, '').replace(/[\u202f\u00a0]/g, ' ');
const straw = { ar: 'تبن', fr: 'Paille' };
/** The word of a sack after a quantity, in the form the quantity takes. */
const unitWord = (t, lang, qty) => t[`qtySack_${new Intl.PluralRules(lang).select(Math.abs(qty))}`] ?? t.qtySack;

for (const lang of ['ar', 'fr']) {
  test(`feed page in ${lang}: initial stock, buy, use, count, a weekly rate, stopped`, async () => {
    const t = eventTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة العلف' : 'Ferme du Foin');
    try {
      const { page, host } = app;
      await openMenu(page, t.feed);
      await page.getByText(t.noFeedTypes).waitFor();
      await eventually(async () => assert.equal(await page.locator('.page-head').getByRole('button', { name: `🛒 ${t.buyFeed}` }).isDisabled(), true));

      await page.getByRole('button', { name: `+ ${t.addFeedType}` }).click();
      const types = page.getByRole('dialog', { name: t.feedTypes });
      await types.getByRole('button', { name: new RegExp(`^\\+ ${straw[lang]}`) }).click();
      await eventually(async () => assert.equal(await types.getByRole('textbox', { name: t.name }).inputValue(), straw[lang]));
      await types.getByRole('textbox', { name: new RegExp(`^${t.initialQty}`) }).fill('12,5');
      await types.getByRole('textbox', { name: new RegExp(`^${t.unitPrice}`) }).fill('30');
      await types.getByRole('button', { name: `+ ${t.addFeedType}` }).click();
      await toast(page, 'ok', t.saved);
      await types.getByRole('cell', { name: straw[lang] }).waitFor();
      await eventually(async () => assert.equal(await scalar(host, 'SELECT COUNT(*) FROM feed_moves WHERE initial = 1 AND qty = 12.5 AND unit_price = 30'), 1));
      // Its chip is gone; the same name again is refused and writes nothing.
      await eventually(async () => assert.equal(await types.getByRole('button', { name: new RegExp(`^\\+ ${straw[lang]}`) }).count(), 0));
      await types.getByRole('textbox', { name: t.name }).fill(straw[lang]);
      await types.getByRole('button', { name: `+ ${t.addFeedType}` }).click();
      await toast(page, 'err', t.err_name_taken);
      await eventually(async () => assert.equal(await scalar(host, 'SELECT COUNT(*) FROM feed_types'), 1));
      await types.getByRole('button', { name: t.close }).click();

      const card = page.locator('.feed-card', { hasText: straw[lang] });
      const stock = card.locator('.feed-stock b');
      await card.waitFor();
      await eventually(async () => assert.equal(plain(await stock.textContent()), '12,5'));

      await card.getByRole('button', { name: `🛒 ${t.buyFeed}` }).click();
      const buy = page.getByRole('dialog', { name: t.buyFeed });
      await buy.getByRole('textbox', { name: new RegExp(`^${t.qty} `) }).fill('10');
      await buy.getByRole('textbox', { name: new RegExp(`^${t.unitPrice}`) }).fill('2,5');
      await buy.getByText(/= .*25\sDH/).waitFor();
      await buy.getByRole('button', { name: t.save }).click();
      await buy.waitFor({ state: 'detached' });
      await page.waitForFunction(() => document.querySelector('.feed-stock b')?.textContent?.includes('22,5'));
      await eventually(async () => assert.equal(await scalar(host, "SELECT amount FROM expenses WHERE source_type = 'feed'"), 25));
      // The record keeps the unit as stored; the pages word it for the quantity.
      assert.equal(await scalar(host, "SELECT notes FROM expenses WHERE source_type = 'feed'"), `${straw[lang]} × 10 sack`);
      await eventually(async () => assert.equal(plain(await card.locator('.feed-stock').textContent()), `22,5 ${unitWord(t, lang, 22.5)}`));

      // A use opens on the rate form; a one-time use above the stock is refused.
      await card.getByRole('button', { name: `🥣 ${t.useFeed}` }).click();
      const use = page.getByRole('dialog', { name: t.useFeed });
      await use.getByText(t.rateHint).waitFor();
      await use.getByRole('button', { name: `🥣 ${t.modeOnce}` }).click();
      const qty = use.getByRole('textbox', { name: new RegExp(`^${t.qty} `) });
      await qty.fill('100');
      await use.getByRole('button', { name: t.save }).click();
      await toast(page, 'err', t.err_not_enough_stock);
      await eventually(async () => assert.equal(await scalar(host, "SELECT COUNT(*) FROM feed_moves WHERE kind = 'out'"), 0));
      await qty.fill('2,5');
      await use.getByRole('button', { name: t.save }).click();
      await use.waitFor({ state: 'detached' });
      await page.waitForFunction(() => /^\D*20\D*$/.test(document.querySelector('.feed-stock b')?.textContent ?? ''));

      await card.getByRole('button', { name: `📋 ${t.countFeed}` }).click();
      const count = page.getByRole('dialog', { name: t.countFeed });
      await count.getByRole('textbox', { name: new RegExp(`^${t.countedQty}`) }).fill('18');
      await count.getByRole('button', { name: t.save }).click();
      await count.waitFor({ state: 'detached' });
      const history = page.locator('.card', { hasText: t.feedHistory }).locator('tbody tr');
      const counted = history.filter({ hasText: t.mv_adjust });
      await counted.waitFor();
      await eventually(async () => assert.match(plain(await counted.locator('td.neg').textContent()), /^−2 /));

      // 7 a week from a week back: 1 a day, booked at once for the week.
      await card.getByRole('button', { name: `⚙ ${t.setRate}` }).click();
      const rate = page.getByRole('dialog', { name: t.useFeed });
      await rate.getByRole('textbox', { name: new RegExp(`^${t.avgUse}`) }).fill('7');
      await rate.getByRole('button', { name: t.perWeek, exact: true }).click();
      await rate.getByLabel(t.rateSince).fill(localDay(-7));
      await eventually(async () => assert.match(plain(await rate.locator('.rate-line').textContent()), /≈ 1 .* · 30 .* · .*18/));
      await rate.getByRole('button', { name: t.save }).click();
      await rate.waitFor({ state: 'detached' });
      await card.getByRole('button', { name: new RegExp(`⚙ ${t.autoUse}: \u2066?7\u2069?\\s`) }).waitFor();
      await history.filter({ hasText: t.mv_auto }).first().waitFor();
      const booked = await scalar(host, 'SELECT SUM(qty) FROM feed_moves WHERE auto = 1');
      assert.ok(booked >= 7, `booked ${booked}`);
      const left = 18 - booked;
      await eventually(async () => assert.equal(plain(await stock.textContent()), String(left).replace('.', ',')));
      await eventually(async () => assert.match(plain(await card.locator('.feed-facts').textContent()), new RegExp(`${t.daysLeft}: ${countText(t, lang, 'lessonDays', Math.floor(left))}`)));

      await card.getByRole('button', { name: new RegExp(`⚙ ${t.autoUse}`) }).click();
      const stop = page.getByRole('dialog', { name: t.useFeed });
      await stop.getByRole('button', { name: `⏹ ${t.stopAuto}` }).click();
      await stop.waitFor({ state: 'detached' });
      await card.getByRole('button', { name: `⚙ ${t.setRate}` }).waitFor();
      await eventually(async () => assert.equal(await scalar(host, 'SELECT rate_qty FROM feed_types'), null));

      // The purchase's note on the expenses page, in the page's words, the feed's name isolated.
      await openMenu(page, t.expenses);
      await page.locator('td', { hasText: `\u2068${straw[lang]}\u2069 × 10 ${unitWord(t, lang, 10)}` }).waitFor();

      // The initial stock deleted after the count leaves the stock below 0: no count of days is left.
      await openMenu(page, t.feed);
      await host.queueDialogAnswers(['Yes']);
      await history.filter({ hasText: t.mv_initial }).getByRole('button', { name: t.delete }).click();
      await eventually(async () => assert.ok((await scalar(host, "SELECT SUM(CASE kind WHEN 'out' THEN -qty ELSE qty END) FROM feed_moves")) < 0));
      await eventually(async () => assert.match(plain(await card.locator('.feed-facts').textContent()), new RegExp(`${t.daysLeft}: —`)));
      const below = await scalar(host, "SELECT SUM(CASE kind WHEN 'out' THEN -qty ELSE qty END) FROM feed_moves");
      const written = String(Math.abs(Math.round(below * 100) / 100)).replace('.', ',');
      await eventually(async () => assert.equal(plain(await card.locator('.feed-stock').textContent()), `-${written} ${unitWord(t, lang, below)}`));
      // The dashboard's alert says the same, in the same words.
      await openMenu(page, t.dashboard);
      const pill = page.locator('.feed-alerts .pill', { hasText: straw[lang] });
      await eventually(async () => assert.equal(plain(await pill.textContent()), `${straw[lang]}: -${written} ${unitWord(t, lang, below)}`));
    } finally {
      await app.stop();
    }
  });
}
