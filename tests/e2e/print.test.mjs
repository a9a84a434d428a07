// The overview on paper (Chromium's PDF, read back with poppler's pdftotext):
// every card stands whole on one page, no page is left blank, and no amount
// is cut short with "…".
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { browserForFile, hostSql } from './steps.mjs';
import { flockApp } from './flock.mjs';
import { eventTexts, openMenu } from './events.mjs';
import { eventually } from '../settle.mjs';
import { assertRowsWhole, pdfPages as printedPages, RANKING_ROWS, rankingFarm } from '../printed.mjs';

const EWES = 160;

const browser = await browserForFile();

/** Room for the text of a long print, far above what pdftotext gives for it. */
const PDF_TEXT_MAX = 256 * 1024 * 1024;

/** The text of each page of the PDF. */
function pdfPages(pdf) {
  const dir = mkdtempSync(join(tmpdir(), 'harvel-print-'));
  try {
    const file = join(dir, 'overview.pdf');
    writeFileSync(file, pdf);
    return execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8', maxBuffer: PDF_TEXT_MAX }).split('\f').slice(0, -1);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** Each card's first and last words as the page shows them. */
function cardEnds(page) {
  return page.locator('.content .card').evaluateAll((cards) =>
    cards.map((card) => {
      const words = card.innerText.split(/\s+/).filter((w) => /\p{L}|\d/u.test(w));
      return [words[0], words[words.length - 1]];
    }),
  );
}

async function seedYears(host) {
  const stmts = [];
  for (let y = 2014; y <= 2025; y++) {
    stmts.push({ sql: "INSERT INTO incomes (date, category, amount) VALUES (?, 'wool', 968362.5)", params: [`${y}-06-01`] });
    stmts.push({ sql: "INSERT INTO expenses (date, category, amount) VALUES (?, 'feed', 123456789.25)", params: [`${y}-05-01`] });
    stmts.push({ sql: "INSERT INTO expenses (date, category, amount) VALUES (?, 'equipment', 9876543.5)", params: [`${y}-03-01`] });
  }
  await hostSql(host, 'db_batch', { stmts });
}

for (const [label, seed] of [
  ['an empty farm', async () => {}],
  ['twelve years of large amounts', seedYears],
]) {
  test(`the overview printed for ${label}: cards whole, no blank page, nothing cut`, async () => {
    const t = eventTexts.fr;
    const app = await flockApp(browser, 'fr', 'Ferme du Papier');
    try {
      const { page, host } = app;
      await page.setViewportSize({ width: 1024, height: 680 });
      await seed(host);
      await openMenu(page, t.overviewNav);
      await page.locator('.content .card').last().waitFor();
      await page.emulateMedia({ media: 'print' });
      await eventually(async () => {
        const ends = await cardEnds(page);
        const pages = pdfPages(await page.pdf({ format: 'A4', printBackground: true }));
        for (const [i, text] of pages.entries()) assert.match(text, /\p{L}/u, `page ${i + 1} is blank`);
        assert.ok(!pages.join('').includes('…'), 'an amount is cut short');
        for (const [first, last] of ends) {
          const holding = pages.findIndex((text) => text.includes(first));
          assert.notEqual(holding, -1, `"${first}" is not printed`);
          assert.ok(pages[holding].slice(pages[holding].indexOf(first)).includes(last), `the card of "${first}" ends on another page than "${last}"`);
        }
      });
      await page.emulateMedia({ media: 'screen' });
    } finally {
      await app.stop();
    }
  });
}

for (const lang of ['ar', 'fr']) {
  test(`the overview printed in ${lang} from a 1024-wide window: every chart's axis figures whole`, async () => {
    const t = eventTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة الرسوم' : 'Ferme des Courbes');
    try {
      const { page, host } = app;
      await page.setViewportSize({ width: 1024, height: 680 });
      await seedYears(host);
      await openMenu(page, t.overviewNav);
      await page.locator('.by-year tbody tr').nth(11).waitFor();
      await page.evaluate(() => {
        window.print = () => {};
      });
      await page.getByRole('button', { name: `🖨 ${t.print}` }).click();
      await page.emulateMedia({ media: 'print' });
      // Every figure of the charts' axes (the years and the amounts).
      const axis = page.locator('.chart svg text');
      await axis.nth(3).waitFor();
      const ticks = await axis.allTextContents();
      // Laid out for the sheet, not for the window: no wider than a card's inside on A4 (718 px between
      // the engine's margins, less the card's padding), whatever the window's width.
      const widths = await page.locator('.chart svg.recharts-surface').evaluateAll((svgs) => svgs.map((svg) => Math.round(svg.getBoundingClientRect().width)));
      assert.ok(widths.length > 0 && widths.every((w) => w <= 680), `charts ${widths.join(', ')} px wide on paper`);
      // A figure by its runs of digits and letters: an Arabic line may print "مليون 150" for "150 مليون".
      const runs = (text) => text.normalize('NFKC').match(/\p{L}+|\p{N}+/gu) ?? [];
      const printed = new Set(runs(pdfPages(await page.pdf({ format: 'A4', printBackground: true })).join(' ')));
      const cut = ticks.filter((tick) => runs(tick).some((run) => !printed.has(run)));
      assert.deepEqual(cut, [], 'axis figures cut at the card\'s edge');
      await page.emulateMedia({ media: 'screen' });
    } finally {
      await app.stop();
    }
  });
}

for (const lang of ['fr', 'ar']) {
  test(`the ewe ranking printed in ${lang} on A4 and Letter: no row parted across two pages, the headings on every page`, async () => {
    const t = eventTexts[lang];
    const app = await flockApp(browser, lang, lang === 'ar' ? 'ضيعة الورق' : 'Ferme du Papier');
    try {
      const { page, host } = app;
      await page.setViewportSize({ width: 1024, height: 680 });
      await hostSql(host, 'db_batch', { stmts: rankingFarm(EWES) });
      await openMenu(page, t.ewePerf);
      await page.locator('table.ranking > tbody > tr.clickable').first().waitFor();
      // The paper is Chromium's PDF: the button only readies every row, as it does before the print dialog.
      await page.evaluate(() => {
        window.print = () => {};
      });
      await page.getByRole('button', { name: `🖨 ${t.print}` }).click();
      await eventually(async () => assert.equal(await page.locator('table.ranking > tbody > tr.clickable').count(), EWES));
      await page.emulateMedia({ media: 'print' });
      const shown = await page.evaluate(`(() => {${RANKING_ROWS}})()`);
      const dir = mkdtempSync(join(tmpdir(), 'harvel-print-'));
      try {
        // The page cannot know the paper: its sheets stand whole on the shorter Letter and the narrower A4.
        for (const format of ['A4', 'Letter']) {
          const file = join(dir, `ranking-${format}.pdf`);
          writeFileSync(file, await page.pdf({ format, printBackground: true }));
          if (process.env.KEEP_PDF) writeFileSync(`/tmp/ranking-${lang}-${format}.pdf`, readFileSync(file));
          assertRowsWhole(printedPages(file), shown, `Chromium, ${lang}, ${format}`);
        }
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
      await page.emulateMedia({ media: 'screen' });
    } finally {
      await app.stop();
    }
  });
}
