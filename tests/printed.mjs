// Pages printed to PDF as both engines' tests read them (poppler's pdftotext),
// the ewe ranking's farm of many pages, and the check that no printed row is
// parted across two pages. Shared by the browser and the window tests.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';

/**
 * Text as both sides are compared: Arabic letters in their base forms (the PDF
 * holds the shaped ones), no direction marks, any space one plain space.
 */
export const plain = (text) =>
  text
    .normalize('NFKC')
    .replace(/[\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, '')
    .replace(/[\s\u00a0\u202f]+/g, ' ')
    .trim();

/** The text of each page of a PDF file, as `plain` makes it. */
/** Room for the text of a long ranking (thousands of rows in Arabic): far above pdftotext's output for it. */
const PDF_TEXT_MAX = 256 * 1024 * 1024;

export function pdfPages(file) {
  const count = Number(/^Pages:\s+(\d+)$/m.exec(execFileSync('pdfinfo', [file], { encoding: 'utf8' }))[1]);
  const pages = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8', maxBuffer: PDF_TEXT_MAX }).split('\f').slice(0, count).map(plain);
  assert.equal(pages.length, count);
  return pages;
}

/**
 * The SQL statements of a ranking of `n` ewes over many pages: two breeds,
 * zero to three lambings each (some with a stillborn lamb), ages from 4 to 14
 * years, so that the verdicts and their reasons make rows of one to three lines.
 */
export function rankingFarm(n) {
  const stmts = [];
  for (let i = 0; i < n; i++) {
    const code = `S-${1000 + i}`;
    stmts.push({
      sql: "INSERT INTO animals (code, sex, breed, birth_date, status, origin, entry_date) VALUES (?, 'F', ?, ?, 'active', 'initial', '2019-01-01')",
      params: [code, i % 2 ? 'Sardi' : "D'man", `${2012 + (i % 11)}-0${1 + (i % 9)}-15`],
    });
    for (let l = 0; l < i % 4; l++) {
      stmts.push({
        sql: 'INSERT INTO lambings (ewe_id, date, born_alive, stillborn) VALUES ((SELECT id FROM animals WHERE code = ?), ?, ?, ?)',
        params: [code, `${2020 + 2 * l + (i % 3)}-02-0${1 + l}`, 1 + ((i + l) % 2), l === 1 ? 1 : 0],
      });
    }
  }
  return stmts;
}

/**
 * A page function's body giving each ranking row's code and the words of its
 * cells, and the words of the table's headings. The name beside the code is
 * left out: on paper it is cut short as on screen.
 */
export const RANKING_ROWS = `
  const words = (text) => text.split(/\\s+/);
  // One table on screen; on paper one a sheet, each under the headings.
  return {
    heads: [...document.querySelectorAll('table.ranking')[0].querySelectorAll('thead th')].flatMap((th) => words(th.innerText)),
    breeds: [...document.querySelectorAll('table.breed-ranking > tbody > tr > td:first-child')].map((td) => td.innerText.trim()),
    total: words(document.querySelector('table.ranking > tfoot td').innerText)[0],
    rows: [...document.querySelectorAll('table.ranking > tbody > tr.clickable')].map((tr) => {
      const [first, ...cells] = tr.querySelectorAll(':scope > td');
      return { code: first.querySelector('b').innerText, words: [first.querySelector('b').innerText, ...cells.flatMap((td) => words(td.innerText))] };
    }),
  };`;

/**
 * The runs of letters and of digits of a text, Arabic letters in their base
 * forms, without lam and alef. pdftotext mirrors the brackets of a
 * right-to-left line, moves the direction marks around a figure ("(96 شهرا)"
 * reads "( 96شهرا)") and gives the lam-alef ligatures in their visual order
 * ("الولادات" reads "الوالدات").
 */
const wordsOf = (text) =>
  text
    .normalize('NFKC')
    .replace(/[\u0644\u0622\u0623\u0625\u0627]/g, '')
    .match(/\p{L}+|\p{N}+/gu) ?? [];

/** A word between spaces by its runs of letters and digits ("d'achat" reads "d achat"); "" for a mark alone. */
const token = (text) => wordsOf(text).join(' ');

function counts(words) {
  const map = new Map();
  for (const w of words) map.set(w, (map.get(w) ?? 0) + 1);
  return map;
}

/**
 * Every row stands whole on one page: the page that prints a row's code holds
 * every word of that row and of the other rows it prints (a row parted across
 * two pages leaves some of its words on the other one), and the headings'
 * words, each whole and apart from its neighbours'; the total is printed once, on the last page of rows. `where` names
 * the print in a failure.
 */
export function assertRowsWhole(pages, { heads: headings, total, rows, breeds }, where) {
  const onPage = pages.map((text) => counts(wordsOf(text)));
  const heads = [...new Set(headings.map(token).filter(Boolean))];
  const byPage = pages.map(() => []);
  for (const row of rows) {
    // A code by its number: WebKit's PDF may part it from its letter ("S -1000"), which every row has.
    const number = wordsOf(row.code).at(-1);
    const holding = onPage.flatMap((words, i) => (words.has(number) ? [i] : []));
    assert.equal(holding.length, 1, `${where}: ${row.code} is printed on pages ${holding.map((i) => i + 1).join(', ') || 'none'}`);
    byPage[holding[0]].push(row);
  }
  byPage.forEach((printed, i) => {
    if (!printed.length) return;
    // Each heading's word whole and apart from its neighbours': headings that touch read as one word.
    const spaced = new Set(pages[i].split(' ').map(token));
    const missing = heads.filter((w) => !spaced.has(w));
    assert.deepEqual(missing, [], `${where}: page ${i + 1} of ${pages.length} prints rows without the headings, each whole and apart`);
    const wanted = counts(printed.flatMap((row) => wordsOf(row.words.join(' '))));
    const short = [...wanted].filter(([w, n]) => (onPage[i].get(w) ?? 0) < n).map(([w, n]) => `${w} ×${n - (onPage[i].get(w) ?? 0)}`);
    assert.deepEqual(short, [], `${where}: page ${i + 1} of ${pages.length} (${printed.map((r) => r.code).join(' ')}) lacks words of its rows: a row is parted across pages`);
  });
  const withRows = byPage.flatMap((printed, i) => (printed.length ? [i] : []));
  assert.ok(withRows.length > 1, `${where}: the rows fit one page; the check needs several`);
  // The breed table's names whole, each on the first page.
  const brokenBreeds = breeds.flatMap((name) => wordsOf(name)).filter((w) => !onPage[0].has(w));
  assert.deepEqual(brokenBreeds, [], `${where}: the breed table's names are broken on the first page`);
  const [totalWord] = wordsOf(total);
  const totals = onPage.flatMap((words, i) => (words.has(totalWord) ? [i] : []));
  assert.deepEqual(totals, [withRows.at(-1)], `${where}: the total is printed once, after the last row`);
}
