import { describe, expect, it } from 'vitest';
import type { EweVerdict } from '../../../data/eweAssessment';
import type { EweRow } from '../../../data/ewePerformance';
import {
  breedFilterOf,
  breedSummary,
  chipCounts,
  filterRanking,
  perLambing,
  printSheets,
  rankingItems,
  sortRanking,
  type SortKey,
} from './ranking';

// Only what the ranking reads; the repository's own tests cover the figures.
function ewe(code: string, breed: string | null, verdict: EweVerdict, score: number, more: Partial<EweRow> = {}): EweRow {
  return {
    id: Number(code.slice(2)),
    code,
    breed,
    status: 'active',
    lambings: 1,
    born_alive: 1,
    offspring: 1,
    off_active: 1,
    off_sold: 0,
    off_dead: 0,
    off_income: 0,
    balance: 0,
    assess: { verdict, score, reasons: [] },
    ...more,
  } as EweRow;
}

// In the repository's order (income descending).
const rows = [
  ewe('S-0004', 'Sardi', 'star', 9, { off_income: 3000, balance: 3000, offspring: 6, off_sold: 4 }),
  ewe('S-0002', "D'man", 'replace', 2, { off_income: 1000, balance: -200, offspring: 2, off_sold: 2 }),
  ewe('S-0010', 'Sardi', 'replace', 1, { off_income: 500, balance: 500, offspring: 3, off_sold: 1 }),
  ewe('S-0003', null, 'keep', 5, { off_income: 0, balance: -1200, purchase_price: 1200, offspring: 0 }),
  ewe('S-0001', 'Sardi', 'watch', 4, { status: 'sold', off_income: 0, balance: 900, own_sale: 900 }),
  ewe('S-0005', 'Sardi', 'replace', 1, { off_income: 0, balance: 0, lambings: 0, offspring: 0 }),
];
const codes = (list: readonly EweRow[]) => list.map((r) => r.code);

describe('the ranking order', () => {
  it.each<[SortKey, string[]]>([
    ['verdict', ['S-0010', 'S-0005', 'S-0002', 'S-0001', 'S-0003', 'S-0004']],
    ['code', ['S-0001', 'S-0002', 'S-0003', 'S-0004', 'S-0005', 'S-0010']],
    ['balance', ['S-0004', 'S-0001', 'S-0010', 'S-0005', 'S-0002', 'S-0003']],
    ['off_sold', ['S-0004', 'S-0002', 'S-0010', 'S-0003', 'S-0001', 'S-0005']],
  ])('ungrouped by %s', (key, order) => {
    expect(codes(sortRanking(rows, key, false))).toEqual(order);
  });

  it('grouped: the ewes without breed first, then the breeds in the locale order, the column within each', () => {
    expect(codes(sortRanking(rows, 'balance', true))).toEqual(['S-0003', 'S-0002', 'S-0004', 'S-0001', 'S-0010', 'S-0005']);
  });

  it('keeps the repository order among equal rows', () => {
    const tied = [ewe('S-0009', 'Sardi', 'keep', 5), ewe('S-0007', 'Sardi', 'keep', 5), ewe('S-0008', 'Sardi', 'keep', 5)];
    expect(codes(sortRanking(tied, 'verdict', true))).toEqual(['S-0009', 'S-0007', 'S-0008']);
  });

  it('puts a breed row before the first ewe of each breed, with its count', () => {
    const items = rankingItems(sortRanking(rows, 'code', true), true);
    expect(items.map((i) => (i.kind === 'breed' ? `[${i.breed}:${i.count}]` : i.row.code))).toEqual([
      '[:1]', 'S-0003', "[D'man:1]", 'S-0002', '[Sardi:4]', 'S-0001', 'S-0004', 'S-0005', 'S-0010',
    ]);
    expect(rankingItems(rows, false).every((i) => i.kind === 'ewe')).toBe(true);
  });
});

describe('the ranking filters', () => {
  it.each([
    [{ active: true, vf: 'all', breed: 'all' }, ['S-0004', 'S-0002', 'S-0010', 'S-0003', 'S-0005']],
    [{ active: false, vf: 'all', breed: 'all' }, ['S-0004', 'S-0002', 'S-0010', 'S-0003', 'S-0001', 'S-0005']],
    // A verdict never shows a ewe that has left, even with the status box unticked.
    [{ active: false, vf: 'watch', breed: 'all' }, []],
    [{ active: false, vf: 'replace', breed: 'Sardi' }, ['S-0010', 'S-0005']],
    [{ active: true, vf: 'all', breed: '' }, ['S-0003']],
  ])('%j', (filter, expected) => {
    expect(codes(filterRanking(rows, filter))).toEqual(expected);
  });

  it('a stored breed that no ewe has any more falls back to all', () => {
    expect(breedFilterOf('Sardi', rows)).toBe('Sardi');
    expect(breedFilterOf('', rows)).toBe('');
    expect(breedFilterOf('Timahdite', rows)).toBe('all');
    expect(breedFilterOf(7, rows)).toBe('all');
  });

  it('counts the chips over the active ewes only, a verdict without ewes included', () => {
    expect(chipCounts(rows)).toEqual({ all: 5, replace: 3, watch: 0, star: 1, keep: 1, new: 0 });
  });
});

describe('the summary by breed', () => {
  it('sums each breed, orders by income then number of ewes, and counts active stars and ewes to replace', () => {
    const summary = breedSummary(rows);
    expect(summary.map((g) => [g.breed, g.ewes, g.offspring, g.off_income, g.balance, g.star, g.replace])).toEqual([
      ['Sardi', 4, 10, 3500, 4400, 1, 2],
      ["D'man", 1, 2, 1000, -200, 0, 1],
      ['', 1, 0, 0, -1200, 0, 0],
    ]);
  });

  // Lambs bought at foot with a ewe are her offspring, never lambs of a farm lambing.
  it.each([
    ['one farm lambing (1 alive, 1 stillborn) and a ewe bought with 2 lambs', [{ lambings: 1, born_alive: 1, stillborn: 1, offspring: 1 }, { lambings: 0, born_alive: 0, offspring: 2 }], [1, 3, 1, '1,00']],
    ['twins, then a single, and a lamb bought at foot', [{ lambings: 2, born_alive: 3, offspring: 4 }], [2, 4, 3, '1,50']],
    ['only lambs bought at foot', [{ lambings: 0, born_alive: 0, offspring: 2 }], [0, 2, 0, '—']],
  ] as const)('%s: lambings, lambs, lambs of the lambings and lambs per lambing', (_, figures, expected) => {
    const [g] = breedSummary(figures.map((more, i) => ewe(`S-000${i + 1}`, 'Sardi', 'keep', 5, more)));
    expect([g!.lambings, g!.offspring, g!.born_alive, perLambing(g!)]).toEqual(expected);
  });

  it.each([
    [5, 2, '2,50'],
    [1, 3, '0,33'],
    [0, 0, '—'],
  ])('%i lambs over %i lambings: %s per lambing', (born_alive, lambings, text) => {
    expect(perLambing({ born_alive, lambings })).toBe(text);
  });
});

describe('the sheets of the printed ranking', () => {
  // Heights: a breed row 1, a ewe her number in the code (S-0002 is 2).
  const items = rankingItems(sortRanking(rows, 'code', true), true);
  const height = (it: (typeof items)[number]) => (it.kind === 'breed' ? 1 : Number(it.row.code.slice(2)));
  const sheetCodes = (budget: number, closing = 0) =>
    printSheets(items, height, budget, closing).map((sheet) => sheet.map((i) => { const it = items[i]!; return it.kind === 'breed' ? `[${it.breed}]` : it.row.code; }));

  it.each([
    // Every item once, in order; a sheet ends before the item that would pass the budget.
    [100, [['[]', 'S-0003', "[D'man]", 'S-0002', '[Sardi]', 'S-0001', 'S-0004', 'S-0005', 'S-0010']]],
    [12, [['[]', 'S-0003', "[D'man]", 'S-0002', '[Sardi]', 'S-0001'], ['S-0004', 'S-0005'], ['S-0010']]],
    // Items that fill a sheet exactly stay on it (1 + 3 + 1 + 2 + 1 + 1 and 4 + 5 make 9).
    [9, [['[]', 'S-0003', "[D'man]", 'S-0002', '[Sardi]', 'S-0001'], ['S-0004', 'S-0005'], ['S-0010']]],
    // A breed row never ends a sheet: it goes on with its first ewe.
    [6, [['[]', 'S-0003'], ["[D'man]", 'S-0002', '[Sardi]', 'S-0001'], ['S-0004'], ['S-0005'], ['S-0010']]],
    // A row taller than the budget stands alone, its breed row with it.
    [1, [['[]', 'S-0003'], ["[D'man]", 'S-0002'], ['[Sardi]', 'S-0001'], ['S-0004'], ['S-0005'], ['S-0010']]],
  ])('a budget of %i', (budget, expected) => {
    expect(sheetCodes(budget)).toEqual(expected);
  });

  // The total closes the last sheet: the items make 28.
  it.each([
    // A total that fills the last sheet exactly stays on it with every row.
    [100, 72, [['[]', 'S-0003', "[D'man]", 'S-0002', '[Sardi]', 'S-0001', 'S-0004', 'S-0005', 'S-0010']]],
    // One more and the last ewe goes on with it to a sheet of her own.
    [100, 73, [['[]', 'S-0003', "[D'man]", 'S-0002', '[Sardi]', 'S-0001', 'S-0004', 'S-0005'], ['S-0010']]],
    [12, 2, [['[]', 'S-0003', "[D'man]", 'S-0002', '[Sardi]', 'S-0001'], ['S-0004', 'S-0005'], ['S-0010']]],
  ])('a budget of %i with a total of %i', (budget, closing, expected) => {
    expect(sheetCodes(budget, closing)).toEqual(expected);
  });
});
