// The multi-year overview, read only: the dashboard's all-time figures and
// the herd's, lambings' and sales' totals.
import { dashboard, type AllTime, type Counts } from './dashboard';
import type { RowObject } from './farmDb';
import type { Repo } from './repoCore';
import { capitalSql } from './rules';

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
