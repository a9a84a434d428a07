// The ewe ranking's filters, order, grouping and sums, all on the rows of
// one read.
import type { EweVerdict } from '../../../data/eweAssessment';
import type { EweRow } from '../../../data/ewePerformance';
import { decimalText } from '../../../shared/i18n/format';

export const verdictChips: readonly EweVerdict[] = ['replace', 'watch', 'star', 'keep', 'new'];
export const verdictOrder: Readonly<Record<EweVerdict, number>> = { replace: 0, watch: 1, new: 2, keep: 3, star: 4 };
export const sortKeys = ['verdict', 'code', 'offspring', 'off_sold', 'off_income', 'balance'] as const;
export type SortKey = (typeof sortKeys)[number];

export interface RankingFilter {
  active: boolean;
  /** "all" or a verdict. */
  vf: string;
  /** "all", a breed, or "" for the ewes without a breed. */
  breed: string;
}

export const breedOf = (row: EweRow): string => row.breed ?? '';

/** A stored breed filter that no listed ewe has any more reads as all. */
export function breedFilterOf(stored: unknown, rows: readonly EweRow[]): string {
  if (typeof stored !== 'string' || stored === 'all') return 'all';
  return rows.some((row) => breedOf(row) === stored) ? stored : 'all';
}

export function filterRanking(rows: readonly EweRow[], f: RankingFilter): EweRow[] {
  return rows.filter(
    (row) =>
      (!f.active || row.status === 'active') &&
      (f.vf === 'all' || (row.status === 'active' && row.assess.verdict === f.vf)) &&
      (f.breed === 'all' || breedOf(row) === f.breed),
  );
}

/** A stable sort: by breed first when grouped (no breed first), then by the column. */
export function sortRanking(
  rows: readonly EweRow[],
  key: SortKey,
  grouped: boolean,
  collator: Intl.Collator = new Intl.Collator(),
): EweRow[] {
  const byColumn = (a: EweRow, b: EweRow): number => {
    if (key === 'code') return collator.compare(a.code, b.code);
    if (key === 'verdict')
      return verdictOrder[a.assess.verdict] - verdictOrder[b.assess.verdict] || a.assess.score - b.assess.score;
    return (b[key] ?? 0) - (a[key] ?? 0);
  };
  return [...rows].sort(
    (a, b) => (grouped ? collator.compare(a.breed || '~', b.breed || '~') : 0) || byColumn(a, b),
  );
}

export type RankingItem = { kind: 'breed'; breed: string; count: number } | { kind: 'ewe'; row: EweRow };

/** The table's rows: when grouped, a breed row before the first ewe of each breed. */
export function rankingItems(sorted: readonly EweRow[], grouped: boolean): RankingItem[] {
  if (!grouped) return sorted.map((row) => ({ kind: 'ewe', row }));
  const counts = new Map<string, number>();
  for (const row of sorted) counts.set(breedOf(row), (counts.get(breedOf(row)) ?? 0) + 1);
  const items: RankingItem[] = [];
  let last: string | undefined;
  for (const row of sorted) {
    const breed = breedOf(row);
    if (breed !== last) items.push({ kind: 'breed', breed, count: counts.get(breed)! });
    last = breed;
    items.push({ kind: 'ewe', row });
  }
  return items;
}

/** Counts of the verdict chips, over every active ewe. */
export function chipCounts(rows: readonly EweRow[]): Record<'all' | EweVerdict, number> {
  const counts = { all: 0, replace: 0, watch: 0, star: 0, keep: 0, new: 0 };
  for (const row of rows) {
    if (row.status !== 'active') continue;
    counts.all += 1;
    counts[row.assess.verdict] += 1;
  }
  return counts;
}

export interface Totals {
  lambings: number;
  offspring: number;
  off_active: number;
  off_sold: number;
  off_dead: number;
  off_income: number;
  balance: number;
}

export function totals(rows: readonly EweRow[]): Totals {
  const sum: Totals = { lambings: 0, offspring: 0, off_active: 0, off_sold: 0, off_dead: 0, off_income: 0, balance: 0 };
  for (const row of rows) for (const key of Object.keys(sum) as (keyof Totals)[]) sum[key] += row[key] ?? 0;
  return sum;
}

export interface BreedSummary extends Totals {
  breed: string;
  ewes: number;
  /** The lambs of the farm's lambings: lambs bought at foot with a ewe are none of hers. */
  born_alive: number;
  replace: number;
  star: number;
}

/** One group per breed, by offspring income, then by number of ewes, both descending. */
export function breedSummary(rows: readonly EweRow[]): BreedSummary[] {
  const groups = new Map<string, EweRow[]>();
  for (const row of rows) {
    const list = groups.get(breedOf(row));
    if (list) list.push(row);
    else groups.set(breedOf(row), [row]);
  }
  const active = (list: EweRow[], verdict: EweVerdict) =>
    list.filter((row) => row.status === 'active' && row.assess.verdict === verdict).length;
  return [...groups]
    .map(([breed, list]) => ({
      breed,
      ewes: list.length,
      ...totals(list),
      born_alive: list.reduce((sum, row) => sum + row.born_alive, 0),
      replace: active(list, 'replace'),
      star: active(list, 'star'),
    }))
    .sort((a, b) => b.off_income - a.off_income || b.ewes - a.ewes);
}

/** The lambs of the farm's lambings per lambing, with two decimals and a decimal comma; "—" without lambings. */
export function perLambing({ born_alive, lambings }: Pick<BreedSummary, 'born_alive' | 'lambings'>): string {
  return lambings > 0 ? decimalText((born_alive / lambings).toFixed(2)) : '—';
}

/**
 * The table's rows cut into sheets for paper, each printed as a table of its
 * own under the headings: the window's engine neither repeats a table's
 * headings on each page nor keeps a row whole, but it keeps a block whole. A
 * sheet holds rows whose estimated heights (`height`) add up to `budget`
 * (what a page holds, with room for a wrong estimate); a breed row never ends
 * a sheet, it starts the next one with its first ewe. The last sheet also
 * holds the total (`closing` high): its last ewe goes on to a sheet of her own
 * rather than push the total onto a page without headings.
 */
export function printSheets(
  items: readonly RankingItem[],
  height: (item: RankingItem) => number,
  budget: number,
  closing = 0,
): number[][] {
  const sheets: number[][] = [];
  let sheet: number[] = [];
  let used = 0;
  items.forEach((item, i) => {
    const h = height(item) + (i === items.length - 1 ? closing : 0);
    if (sheet.length && used + h > budget) {
      // The breed row at the end moves on with the ewe that would follow it.
      const last = sheet[sheet.length - 1]!;
      const carried = items[last]!.kind === 'breed' ? sheet.pop()! : null;
      if (sheet.length) sheets.push(sheet);
      sheet = carried === null ? [] : [carried];
      used = carried === null ? 0 : height(items[carried]!);
    }
    sheet.push(i);
    used += h;
  });
  if (sheet.length) sheets.push(sheet);
  return sheets;
}
