// The overview on paper as the real window's engine prints it (WebKitGTK to a
// PDF on A4, read back with poppler): in both languages, on an empty farm and
// on twelve years of large amounts, every card stands whole on one page, no
// page is left without a word, and every tile's amount is printed whole, never
// cut short with "…".
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dictionaries } from '../e2e/dictionary.mjs';
import { invokeInPage, newFarmInWindow, printFromPage, windowForFile } from './window.mjs';
import { plain } from '../printed.mjs';
import { checkRankingPrinted, printedPages } from './ranking-print.mjs';

const app = await windowForFile();
const { session } = app;

const click = (selector, text) =>
  app.waitFor(`() => { const b = [...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.textContent.includes(${JSON.stringify(text)})); if (b) b.click(); return !!b; }`);

/**
 * What the page shows on screen: each tile's amount, and for each card its
 * title and the words no other card, tile or heading holds, so that the page
 * printing one of them is that card's page.
 */
const shown = () =>
  session.execute(`
    const words = (el) => new Set(el.innerText.split(/\\s+/).filter((w) => /[\\p{L}\\d]/u.test(w)));
    const cards = [...document.querySelectorAll('.content .card')];
    const others = [...document.querySelectorAll('.content .stat, .content .page-head')];
    const all = [...cards, ...others].map(words);
    const seen = new Map();
    for (const set of all) for (const w of set) seen.set(w, (seen.get(w) ?? 0) + 1);
    return {
      amounts: [...document.querySelectorAll('.content .stat-value')].map((v) => v.innerText),
      cards: cards.map((card, i) => ({
        title: card.querySelector('h3')?.innerText ?? '',
        own: [...all[i]].filter((w) => seen.get(w) === 1),
      })),
    };`);

/**
 * Prints the overview in `lang` once the page function `ready` holds on it,
 * and checks its pages; `label` names the farm's state.
 */
async function checkPrinted(lang, label, ready) {
  const d = dictionaries[lang];
  if ((await session.execute('return document.documentElement.lang')) !== lang)
    await click('aside.sidebar button', lang === 'fr' ? 'Français' : 'العربية');
  await app.waitFor(`() => document.documentElement.lang === '${lang}'`);
  await click('nav.nav button', '🔭');
  await app.waitFor(`() => document.querySelectorAll('.content .card h3').length === 4 && (${ready})()`);
  const { amounts, cards } = await shown();
  const pages = printedPages(await printFromPage(app, '🖨 ' + d.print), `print-overview-${lang}-${label}`);
  const where = `${lang}, ${label}`;

  pages.forEach((text, i) => assert.match(text, /[\p{L}\d]/u, `${where}: page ${i + 1} of ${pages.length} holds no word`));
  const all = pages.join('\n');
  assert.ok(!all.includes('…'), `${where}: something is cut short with "…"`);
  for (const amount of amounts) assert.ok(all.includes(plain(amount)), `${where}: the amount ${amount} is not printed whole`);
  for (const { title, own } of cards) {
    // The title without its emoji, which the PDF may give on the other side of it.
    const heading = plain(title).replace(/^\S+ /, '');
    const holds = (text) => {
      const words = new Set(text.split(' '));
      return text.includes(heading) || own.some((w) => words.has(plain(w)));
    };
    const holding = pages.map((text, i) => [i + 1, text]).filter(([, text]) => holds(text));
    assert.equal(holding.length, 1, `${where}: the card "${title}" is printed on pages ${holding.map(([n]) => n).join(', ') || 'none'}`);
  }
}

/** Twelve years of incomes and expenses in the millions, across every category of both cards. */
async function seedYears() {
  const stmts = [];
  for (let y = 2014; y <= 2025; y++) {
    for (const [category, amount] of [
      ['wool', 968362.5],
      ['milk', 1234567.75],
      ['manure', 45678.5],
      ['animal_sale', 98765432.25],
      ['other', 7654.5],
    ])
      stmts.push({ sql: 'INSERT INTO incomes (date, category, amount) VALUES (?, ?, ?)', params: [`${y}-06-01`, category, amount] });
    for (const [category, amount] of [
      ['feed', 123456789.25],
      ['equipment', 9876543.5],
      ['building', 8765432.5],
      ['health', 345678.25],
      ['water', 23456.5],
      ['electricity', 12345.5],
      ['transport', 54321.5],
      ['labor', 765432.5],
    ])
      stmts.push({ sql: 'INSERT INTO expenses (date, category, amount) VALUES (?, ?, ?)', params: [`${y}-05-01`, category, amount] });
  }
  const [status, reply] = await invokeInPage(session, 'db_batch', { stmts });
  assert.equal(status, 200, JSON.stringify(reply));
}

test('the overview of an empty farm prints its cards whole, with no page left blank', async () => {
  await newFarmInWindow(app, 'ضيعة الورق');
  for (const lang of ['ar', 'fr']) await checkPrinted(lang, 'empty', `() => !document.querySelector('.by-year')`);
});

test('twelve years of large amounts print whole, each card on one page', async () => {
  await seedYears();
  // The page shown reloads its figures when it is opened again.
  await click('nav.nav button', '📊');
  for (const lang of ['fr', 'ar']) await checkPrinted(lang, 'years', `() => document.querySelectorAll('.by-year tbody tr').length === 12`);
});

test('the ewe ranking of many pages prints each row whole, under the headings on every page', async () => {
  await checkRankingPrinted(app, 'a4');
});
