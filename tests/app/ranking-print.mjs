// The ewe ranking of many pages printed by the window, in both languages, on
// the paper the window was started with: each row whole under the headings.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { dictionaries } from '../e2e/dictionary.mjs';
import { invokeInPage, output, printFromPage } from './window.mjs';
import { assertRowsWhole, pdfPages, RANKING_ROWS, rankingFarm } from '../printed.mjs';

/** The words of each page of the PDF, after a copy of it and of its pages' pictures is kept in test-output. */
export function printedPages(pdf, name) {
  mkdirSync(output, { recursive: true });
  for (const file of readdirSync(output)) if (file.startsWith(`${name}-`)) rmSync(join(output, file));
  copyFileSync(pdf, join(output, `${name}.pdf`));
  execFileSync('pdftoppm', ['-png', '-r', '60', pdf, join(output, name)]);
  return pdfPages(pdf);
}

/** Adds 160 ewes to the open farm and prints their ranking in French and Arabic; `paper` names the prints. */
export async function checkRankingPrinted(app, paper) {
  const { session } = app;
  const click = (selector, text) =>
    app.waitFor(`() => { const b = [...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.textContent.includes(${JSON.stringify(text)})); if (b) b.click(); return !!b; }`);
  const [status, reply] = await invokeInPage(session, 'db_batch', { stmts: rankingFarm(160) });
  assert.equal(status, 200, JSON.stringify(reply));
  for (const lang of ['fr', 'ar']) {
    const d = dictionaries[lang];
    if ((await session.execute('return document.documentElement.lang')) !== lang)
      await click('aside.sidebar button', lang === 'fr' ? 'Français' : 'العربية');
    await app.waitFor(`() => document.documentElement.lang === '${lang}'`);
    await click('nav.nav button', '🏆');
    await app.waitFor(`() => document.querySelectorAll('table.ranking > tbody > tr.clickable').length > 0`);
    const shown = await session.execute(RANKING_ROWS);
    assert.equal(shown.rows.length, 160);
    const pdf = await printFromPage(app, '🖨 ' + d.print);
    assertRowsWhole(printedPages(pdf, `print-ranking-${paper}-${lang}`), shown, `the window, ${paper}, ${lang}`);
  }
}
