// The dashboard's figures, read only. Amounts are sums over date ranges,
// both ends included; head counts come from the animal list and the
// category rule.
import { addDays, addMonths, ageInMonths, monthEnd } from './dates';
import type { FarmDb } from './farmDb';
import type { Repo } from './repoCore';
import { capitalSql, categoryAtAge, type AnimalCategory, type FarmSettings } from './rules';

const ALL_FROM = '0000-01-01';
const ALL_TO = '9999-12-31';

export type Counts = Record<AnimalCategory, number>;

export interface AllTime {
  since: string | null;
  capital: number;
  operating: number;
  expenses: number;
  incomes: number;
  net: number;
  opProfit: number;
}

export interface DueTreatment {
  id: number;
  type_name: string;
  next_date: string;
  n_animals: number;
}

export interface Dashboard {
  settings: FarmSettings;
  counts: Counts;
  total: number;
  ewes: number;
  target: number;
  progress: number;
  expMonth: number;
  expYear: number;
  incMonth: number;
  incYear: number;
  opMonth: number;
  opYear: number;
  capMonth: number;
  capYear: number;
  capTotal: number;
  opProfitYear: number;
  allTime: AllTime;
  births: { m: number; y: number; dm: number; dy: number };
  deathsYear: number;
  due: DueTreatment[];
  herd: { month: string; total: number; ewes: number }[];
  money: { month: string; capital: number; operating: number; incomes: number }[];
  expByCat: { category: string; total: number; all_time: number }[];
}

type Money = 'all' | 'capital' | 'operating';

type SumOf = [table: 'expenses' | 'incomes', from: string, to: string, kind?: Money];

/**
 * The sums of `amount` over date ranges, 0 where nothing matches, each group
 * of named sums answered under the same names, all in one statement: each sum
 * is its own subquery, summed in the order a statement of its own would sum it.
 */
async function sums<K extends string>(
  db: FarmDb,
  groups: readonly Readonly<Record<K, SumOf>>[],
): Promise<Record<K, number>[]> {
  const wanted = groups.flatMap((group) => Object.values<SumOf>(group));
  const parts = wanted.map(([table, , , kind = 'all'], i) => {
    const filter = kind === 'capital' ? ` AND ${capitalSql}` : kind === 'operating' ? ` AND NOT ${capitalSql}` : '';
    return `(SELECT SUM(amount) FROM ${table} WHERE date >= ? AND date <= ?${filter}) AS s${i}`;
  });
  const [row] = await db.select<Record<string, number | null>>(
    `SELECT ${parts.join(', ')}`,
    wanted.flatMap(([, from, to]) => [from, to]),
  );
  let i = 0;
  return groups.map(
    (group) => Object.fromEntries(Object.keys(group).map((name) => [name, row?.[`s${i++}`] ?? 0])) as Record<K, number>,
  );
}

function emptyCounts(): Counts {
  return { ewe: 0, ram: 0, hawli: 0, lamb_f: 0, lamb_m: 0 };
}

/** What the head counts need of an animal. */
interface HeadRow {
  sex: string;
  birth_date: string | null;
  is_breeder: number;
  first_lambing: string | null;
  entry_date: string;
  status: string;
  status_date: string | null;
}

/**
 * Every animal the head counts may count, with just the members they read:
 * the full animal list would cost its joins and a few dozen columns per
 * animal. An animal gone by `since` (its status date on or before it) is
 * present on no later day, so it is left out. Only a female's first lambing
 * counts for her category.
 */
function headRows(db: FarmDb, since: string): Promise<HeadRow[]> {
  return db.select<HeadRow>(
    'SELECT a.sex, a.birth_date, a.is_breeder, a.entry_date, a.status, a.status_date, ' +
      "CASE WHEN a.sex = 'F' THEN (SELECT MIN(l.date) FROM lambings l WHERE l.ewe_id = a.id) END AS first_lambing " +
      "FROM animals a WHERE a.status = 'active' OR a.status_date IS NULL OR a.status_date > ?",
    [since],
  );
}

/** Present on the day unless not yet entered, or gone with a status date by then. */
function presentOn(animal: HeadRow, day: string): boolean {
  if (animal.entry_date > day) return false;
  return animal.status === 'active' || animal.status_date == null || animal.status_date > day;
}

export async function dashboard(repo: Repo, day?: string): Promise<Dashboard> {
  const on = day ?? repo.today();
  const db = repo.db;
  const settings = await repo.getSettings();
  const adultAge = settings.adultAgeMonths;
  const month = on.slice(0, 7);
  const months = Array.from({ length: 12 }, (_, i) => addMonths(`${month}-01`, i - 11).slice(0, 7));
  // One read of the animals serves both the counts (active ones) and the herd
  // series, whose first day is the end of its first month.
  const everyone = await headRows(db, monthEnd(months[0]!));
  // The animal list's categories are those of today, whatever the day.
  const now = repo.today();
  const counts = emptyCounts();
  let activeTotal = 0;
  for (const animal of everyone) {
    if (animal.status !== 'active') continue;
    activeTotal += 1;
    counts[categoryAtAge(animal, ageInMonths(animal.birth_date, now), adultAge, now)] += 1;
  }

  const year = on.slice(0, 4);
  const [mFrom, mTo] = [`${month}-01`, monthEnd(month)];
  const [yFrom, yTo] = [`${year}-01-01`, `${year}-12-31`];
  const [period] = await sums(db, [
    {
      expMonth: ['expenses', mFrom, mTo],
      expYear: ['expenses', yFrom, yTo],
      incMonth: ['incomes', mFrom, mTo],
      incYear: ['incomes', yFrom, yTo],
      opMonth: ['expenses', mFrom, mTo, 'operating'],
      opYear: ['expenses', yFrom, yTo, 'operating'],
      capMonth: ['expenses', mFrom, mTo, 'capital'],
      capYear: ['expenses', yFrom, yTo, 'capital'],
      capTotal: ['expenses', ALL_FROM, ALL_TO, 'capital'],
      operating: ['expenses', ALL_FROM, ALL_TO, 'operating'],
      incomes: ['incomes', ALL_FROM, ALL_TO],
    },
  ]);
  const { expMonth, expYear, incMonth, incYear, opMonth, opYear, capMonth, capYear, capTotal, operating, incomes } = period!;
  const [sinceRow] = await db.select<{ d: string | null }>(
    'SELECT MIN(d) AS d FROM (SELECT MIN(date) AS d FROM expenses UNION ALL SELECT MIN(date) FROM incomes ' +
      'UNION ALL SELECT MIN(entry_date) FROM animals)',
  );
  const [births] = await db.select<Dashboard['births']>(
    'SELECT COALESCE(SUM(CASE WHEN substr(date,1,7) = ? THEN born_alive END), 0) AS m, ' +
      'COALESCE(SUM(CASE WHEN substr(date,1,7) = ? THEN stillborn END), 0) AS dm, ' +
      'COALESCE(SUM(born_alive), 0) AS y, COALESCE(SUM(stillborn), 0) AS dy FROM lambings WHERE substr(date,1,4) = ?',
    [month, month, year],
  );
  const [deaths] = await db.select<{ n: number }>(
    "SELECT COUNT(*) AS n FROM animals WHERE status='dead' AND substr(status_date,1,4)=?",
    [year],
  );
  // The latest treatment of each type decides whether the type is due.
  const due = await db.select<DueTreatment>(
    'SELECT d.id, d.type_name, d.next_date, ' +
      '(SELECT COUNT(*) FROM treatment_animals ta WHERE ta.treatment_id = d.id) AS n_animals FROM ' +
      '(SELECT t.id, tt.name AS type_name, t.next_date, ' +
      'ROW_NUMBER() OVER (PARTITION BY t.type_id ORDER BY t.date DESC, t.id DESC) AS latest ' +
      'FROM treatments t JOIN treatment_types tt ON tt.id = t.type_id) d ' +
      'WHERE d.latest = 1 AND d.next_date >= ? AND d.next_date <= ? ORDER BY d.next_date',
    [addDays(on, -30), addDays(on, 14)],
  );

  const herd = months.map((m) => {
    const ref = m === month ? on : monthEnd(m);
    let total = 0;
    let ewes = 0;
    for (const animal of everyone) {
      if (!presentOn(animal, ref)) continue;
      total += 1;
      if (animal.sex === 'F' && categoryAtAge(animal, ageInMonths(animal.birth_date, ref), adultAge, ref) === 'ewe') ewes += 1;
    }
    return { month: m, total, ewes };
  });
  const monthly = await sums(
    db,
    months.map((m) => {
      const [from, to] = [`${m}-01`, monthEnd(m)];
      return {
        capital: ['expenses', from, to, 'capital'],
        operating: ['expenses', from, to, 'operating'],
        incomes: ['incomes', from, to],
      } satisfies Record<string, SumOf>;
    }),
  );
  const money = months.map((m, i) => ({ month: m, ...monthly[i]! }));
  const expByCat = await db.select<Dashboard['expByCat'][number]>(
    'SELECT category, SUM(CASE WHEN date >= ? AND date <= ? THEN amount ELSE 0 END) AS total, SUM(amount) AS all_time ' +
      'FROM expenses GROUP BY category ORDER BY all_time DESC',
    [yFrom, yTo],
  );

  const ewes = counts.ewe;
  const target = settings.targetEwes;
  return {
    settings,
    counts,
    total: activeTotal,
    ewes,
    target,
    progress: target > 0 ? Math.min(1, ewes / target) : 0,
    expMonth,
    expYear,
    incMonth,
    incYear,
    opMonth,
    opYear,
    capMonth,
    capYear,
    capTotal,
    opProfitYear: incYear - opYear,
    allTime: {
      since: sinceRow?.d ?? null,
      capital: capTotal,
      operating,
      expenses: capTotal + operating,
      incomes,
      net: incomes - operating - capTotal,
      opProfit: incomes - operating,
    },
    births: births ?? { m: 0, y: 0, dm: 0, dy: 0 },
    deathsYear: deaths?.n ?? 0,
    due,
    herd,
    money,
    expByCat,
  };
}
