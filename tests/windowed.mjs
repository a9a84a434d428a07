// A farm whose long lists have rows of several heights, none of them the
// height a windowed list starts from, and the check that a list's rows cover
// the part of the window it shows. Shared by the browser and the window tests.
import assert from 'node:assert/strict';
import { eventually } from './settle.mjs';

/** The SQL statements of the farm: ewes of every status, deaths, sales, other incomes, lambings and feed moves. */
export function windowedFarm() {
  const stmts = [];
  const add = (sql, params) => stmts.push({ sql, params });
  const day = (i, year) => `${year}-${String((i % 12) + 1).padStart(2, '0')}-${String((i % 28) + 1).padStart(2, '0')}`;
  // 720 ewes: the active ones show their verdict and its reasons on two lines,
  // the others (most of them) one badge on one line.
  for (let i = 1; i <= 720; i++) {
    const status = i % 6 === 0 ? 'active' : i % 2 === 1 ? 'sold' : 'dead';
    add(
      "INSERT INTO animals (id, code, sex, breed, birth_date, origin, entry_date, status, status_date, status_reason) VALUES (?, ?, 'F', ?, ?, 'initial', '2019-01-01', ?, ?, ?)",
      [i, `B-${String(i).padStart(4, '0')}`, i % 3 ? 'Sardi' : "D'man", `${2014 + (i % 6)}-03-01`, status, status === 'active' ? null : day(i, 2024), status === 'dead' ? 'Froid' : null],
    );
    if (status === 'sold') add("INSERT INTO sales (animal_id, date, buyer, price) VALUES (?, ?, 'Souk', ?)", [i, day(i, 2024), 1200 + i]);
  }
  // Dead lambs: the card of deaths is half the page wide, and a long cause wraps.
  for (let i = 1; i <= 1000; i++) {
    const id = 1000 + i;
    const cause = i % 4 ? 'Diarrhée' : 'Entérotoxémie après un orage, trouvé au fond du parc des agneaux le matin';
    add(
      "INSERT INTO animals (id, code, sex, birth_date, origin, entry_date, status, status_date, status_reason) VALUES (?, ?, 'M', '2023-01-01', 'initial', '2023-01-01', 'dead', ?, ?)",
      [id, `D-${String(i).padStart(4, '0')}`, day(i, 2023), cause],
    );
  }
  // Sold males; some buyers' names wrap.
  for (let i = 1; i <= 2400; i++) {
    const id = 3000 + i;
    add(
      "INSERT INTO animals (id, code, sex, birth_date, origin, entry_date, status, status_date) VALUES (?, ?, 'M', '2022-01-01', 'initial', '2022-01-01', 'sold', ?)",
      [id, `V-${String(i).padStart(4, '0')}`, day(i, 2023)],
    );
    add('INSERT INTO sales (animal_id, date, buyer, price) VALUES (?, ?, ?, ?)', [id, day(i, 2023), i % 5 ? 'Souk' : 'Maquignon du grand marché hebdomadaire de la vallée', 900 + i]);
  }
  for (let i = 1; i <= 1500; i++) add("INSERT INTO incomes (date, category, amount, notes) VALUES (?, 'wool', ?, ?)", [day(i, 2023), 100 + i, `Laine ${i}`]);
  // One lambing for every third ewe, sold and dead ones among them.
  for (let i = 3; i <= 720; i += 3) add('INSERT INTO lambings (ewe_id, date, born_alive, stillborn) VALUES (?, ?, ?, 0)', [i, day(i, 2025), 1 + (i % 2)]);
  add("INSERT INTO feed_types (id, name, unit) VALUES (1, 'Orge', 'kg')", []);
  for (let i = 1; i <= 260; i++) {
    add("INSERT INTO feed_moves (type_id, date, kind, qty, unit_price, total, supplier, notes) VALUES (1, ?, 'in', 10, 3, 30, ?, ?)", [
      day(i, 2024),
      i % 4 ? 'Coop' : 'Coopérative agricole de la plaine',
      i % 4 ? null : 'livré devant la bergerie, payé en deux fois au livreur',
    ]);
  }
  return stmts;
}

/**
 * In the page: scrolls the window so that it stands at `fraction` of the way
 * through a list (the `tbody` of `where.selector`, or of the card whose title
 * holds `where.card`) when `scroll` is set, and reports how its rows cover
 * the part of the window the list takes: the uncovered bands, in pixels from
 * the window's top. The check is run again until it holds: rows are drawn
 * after the scroll and measured after they are drawn.
 */
export function scrollThroughList({ where, fraction, scroll }) {
  const list = where.card
    ? [...document.querySelectorAll('.card')].find((card) => card.querySelector('.card-head h3')?.textContent.includes(where.card))?.querySelector('table > tbody')
    : document.querySelector(where.selector);
  if (!list) return { missing: true };
  const view = window.innerHeight;
  if (scroll) {
    const box = list.getBoundingClientRect();
    const top = box.top + window.scrollY;
    window.scrollTo(0, Math.round(top + fraction * Math.max(0, box.height - view)));
  }
  const box = list.getBoundingClientRect();
  const from = Math.max(0, box.top);
  const to = Math.min(view, box.bottom);
  const drawn = [...list.children].filter((row) => !row.classList.contains('spacer'));
  const rows = drawn
    .map((row) => row.getBoundingClientRect())
    .filter((r) => r.bottom > from && r.top < to)
    .sort((a, b) => a.top - b.top);
  const gaps = [];
  let at = from;
  for (const r of rows) {
    if (r.top > at + 1) gaps.push([Math.round(at), Math.round(r.top)]);
    at = Math.max(at, r.bottom);
  }
  if (at < to - 1) gaps.push([Math.round(at), Math.round(to)]);
  return { gaps, drawn: drawn.length, rows: rows.length, height: Math.round(box.height), view, scrollY: Math.round(window.scrollY) };
}

/** The places a list is checked at, as fractions of its height. */
export const LIST_PLACES = [0, 0.25, 0.45, 0.6, 0.75, 1];

/**
 * Scrolls a list longer than three windows to each of `LIST_PLACES` and waits
 * until its rows cover its part of the window there. `evaluate(fn, arg)` runs
 * `fn(arg)` in the page and gives its result, as the browser's or the
 * window's driver does; `placed(fraction)` runs once the place holds (a
 * screenshot, say).
 */
export async function coveredAllTheWay(evaluate, where, label, placed = async () => {}) {
  const look = (fraction, scroll) => evaluate(scrollThroughList, { where, fraction, scroll });
  const { height, view } = await eventually(async () => {
    const seen = await look(0, false);
    assert.ok(seen.drawn > 0, `${label}: rows drawn ${JSON.stringify(seen)}`);
    return seen;
  });
  assert.ok(height > 3 * view, `${label}: a list longer than three windows (${height} px)`);
  for (const fraction of LIST_PLACES) {
    await look(fraction, true);
    await eventually(async () => {
      const seen = await look(fraction, false);
      assert.deepEqual(seen.gaps, [], `${label} at ${fraction * 100} %: no row over ${JSON.stringify(seen)}`);
    });
    await placed(fraction);
  }
}
