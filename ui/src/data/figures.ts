// The farm's figures: the dashboard, the multi-year overview, the ewe
// ranking and the audit log. Read only. Amounts are sums over date ranges,
// both ends included; head counts come from the animal list and the
// category rule.
import { addDays, addMonths, ageInMonths, monthEnd } from './dates';
import { assessEwe, type EweAssessment } from './eweAssessment';
import type { FarmDb, RowObject } from './farmDb';
import type { Repo } from './repoCore';
import { animalCategory, capitalSql, categoryAtAge, type AnimalCategory, type FarmSettings } from './rules';

const ALL_FROM = '0000-01-01';
const ALL_TO = '9999-12-31';

type Counts = Record<AnimalCategory, number>;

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

export interface Overview extends AllTime {
  years: { y: string; capital: number; operating: number; incomes: number }[];
  expByCat: { category: string; total: number }[];
  incByCat: { category: string; total: number }[];
  herd: {
    initial: number | null;
    purchased: number | null;
    born: number | null;
    sold: number | null;
    dead: number | null;
    culled: number | null;
    active: number | null;
    now: number;
    ewes: number;
    target: number;
    counts: Counts;
  };
  lambings: { n: number; alive: number; still: number };
  sales: { n: number; total: number };
  capitalPerHead: number;
}

export interface EweRow {
  id: number;
  code: string;
  ear_tag: string | null;
  name: string | null;
  sex: string;
  breed: string | null;
  birth_date: string | null;
  is_breeder: number;
  status: string;
  purchase_price: number | null;
  entry_date: string;
  first_lambing: string | null;
  last_lambing: string | null;
  born_alive: number;
  lambings: number;
  stillborn: number;
  offspring: number;
  off_active: number;
  off_sold: number;
  off_dead: number;
  /** Of the dead offspring, those born on the farm: the loss rate counts these. */
  born_dead: number;
  off_income: number;
  own_sale: number | null;
  category: AnimalCategory;
  balance: number;
  assess: EweAssessment;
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

export async function overview(repo: Repo): Promise<Overview> {
  const db = repo.db;
  const board = await dashboard(repo);
  const [years, expByCat, incByCat, [herd], [lambings], [sales]] = await Promise.all([
    db.select<Overview['years'][number]>(
      'WITH e AS (SELECT substr(date,1,4) AS y, ' +
        `SUM(CASE WHEN ${capitalSql} THEN amount ELSE 0 END) AS capital, ` +
        `SUM(CASE WHEN ${capitalSql} THEN 0 ELSE amount END) AS operating FROM expenses GROUP BY y), ` +
        'i AS (SELECT substr(date,1,4) AS y, SUM(amount) AS incomes FROM incomes GROUP BY y), ' +
        'ys AS (SELECT y FROM e UNION SELECT y FROM i) ' +
        'SELECT ys.y, COALESCE(e.capital, 0) AS capital, COALESCE(e.operating, 0) AS operating, ' +
        'COALESCE(i.incomes, 0) AS incomes FROM ys LEFT JOIN e ON e.y = ys.y LEFT JOIN i ON i.y = ys.y ORDER BY ys.y',
    ),
    db.select<Overview['expByCat'][number]>(
      'SELECT category, SUM(amount) AS total FROM expenses GROUP BY category ORDER BY total DESC',
    ),
    db.select<Overview['incByCat'][number]>('SELECT category, SUM(amount) AS total FROM incomes GROUP BY category ORDER BY total DESC'),
    db.select<RowObject>(
      "SELECT SUM(origin = 'initial') AS initial, SUM(origin = 'purchased') AS purchased, SUM(origin = 'born') AS born, " +
        "SUM(status = 'sold') AS sold, SUM(status = 'dead') AS dead, SUM(status = 'culled') AS culled, " +
        "SUM(status = 'active') AS active FROM animals",
    ),
    db.select<Overview['lambings']>(
      'SELECT COUNT(*) AS n, COALESCE(SUM(born_alive),0) AS alive, COALESCE(SUM(stillborn),0) AS still FROM lambings',
    ),
    db.select<Overview['sales']>('SELECT COUNT(*) AS n, COALESCE(SUM(price),0) AS total FROM sales'),
  ]);
  return {
    ...board.allTime,
    years,
    expByCat,
    incByCat,
    herd: {
      ...(herd as Omit<Overview['herd'], 'now' | 'ewes' | 'target' | 'counts'>),
      now: board.total,
      ewes: board.ewes,
      target: board.target,
      counts: board.counts,
    },
    lambings: lambings!,
    sales: sales!,
    capitalPerHead: board.total > 0 ? board.allTime.capital / board.total : 0,
  };
}

export async function ewePerformance(repo: Repo): Promise<EweRow[]> {
  const settings = await repo.getSettings();
  const day = repo.today();
  const rows = await repo.db.select<Omit<EweRow, 'category' | 'balance' | 'assess'>>(
    'WITH l AS (SELECT ewe_id, MIN(date) AS first_lambing, MAX(date) AS last_lambing, SUM(born_alive) AS born_alive, ' +
      'COUNT(*) AS lambings, SUM(stillborn) AS stillborn FROM lambings GROUP BY ewe_id), ' +
      "o AS (SELECT dam_id, COUNT(*) AS offspring, SUM(status = 'active') AS off_active, SUM(status = 'sold') AS off_sold, " +
      "SUM(status = 'dead') AS off_dead, SUM(status = 'dead' AND origin = 'born') AS born_dead " +
      'FROM animals WHERE dam_id IS NOT NULL GROUP BY dam_id), ' +
      'oi AS (SELECT c.dam_id, SUM(s.price) AS off_income FROM sales s JOIN animals c ON c.id = s.animal_id ' +
      'WHERE c.dam_id IS NOT NULL GROUP BY c.dam_id) ' +
      'SELECT a.id, a.code, a.ear_tag, a.name, a.sex, a.breed, a.birth_date, a.is_breeder, a.status, a.purchase_price, ' +
      'a.entry_date, l.first_lambing, l.last_lambing, COALESCE(l.born_alive, 0) AS born_alive, ' +
      'COALESCE(l.lambings, 0) AS lambings, COALESCE(l.stillborn, 0) AS stillborn, COALESCE(o.offspring, 0) AS offspring, ' +
      'COALESCE(o.off_active, 0) AS off_active, COALESCE(o.off_sold, 0) AS off_sold, COALESCE(o.off_dead, 0) AS off_dead, ' +
      'COALESCE(o.born_dead, 0) AS born_dead, ' +
      // A female's own sales by the index, not a total for every animal sold.
      'COALESCE(oi.off_income, 0) AS off_income, (SELECT SUM(price) FROM sales WHERE animal_id = a.id) AS own_sale ' +
      'FROM animals a LEFT JOIN l ON l.ewe_id = a.id LEFT JOIN o ON o.dam_id = a.id ' +
      "LEFT JOIN oi ON oi.dam_id = a.id WHERE a.sex = 'F'",
  );
  const collator = new Intl.Collator();
  // The rows are fresh from the select: completed in place, not copied twice.
  const ranked: EweRow[] = [];
  for (const row of rows as EweRow[]) {
    row.category = animalCategory(row, settings.adultAgeMonths, day);
    if (row.category !== 'ewe' && !(row.offspring > 0) && !(row.lambings > 0)) continue;
    row.balance = row.off_income + (row.own_sale ?? 0) - (row.purchase_price ?? 0);
    row.assess = assessEwe(row, settings.adultAgeMonths, day);
    ranked.push(row);
  }
  return ranked.sort((a, b) => b.off_income - a.off_income || b.offspring - a.offspring || collator.compare(a.code, b.code));
}

export function auditLog(repo: Repo, limit: number = 300) {
  return repo.db.select('SELECT * FROM audit_log ORDER BY id DESC LIMIT ?', [limit]);
}

export const figureOps = { dashboard, overview, ewePerformance, auditLog };
