// The automatic feed consumption: a rated type's stock drawn down day by
// day, booked whenever the feed types are listed and before every feed change.
//
// Booking invariants:
// 1. Bookings of one database run one at a time (a queue per `FarmDb`), so
//    two screens loading together cannot read the same `auto_until`.
// 2. A booking's move is written only if its update of `auto_until` found the
//    value the booking read; a booking that another writer overtook writes
//    nothing. The same days are therefore never booked twice.
// 3. The booking never takes the stock below 0 and writes no audit row.
import { daysBetween } from './dates';
import type { FarmDb } from './farmDb';
import type { Repo } from './repoCore';

/** Quantities compare with this tolerance; they are stored unrounded. */
export const QTY_EPSILON = 1e-9;

const STOCK_SQL = "COALESCE(SUM(CASE kind WHEN 'out' THEN -qty ELSE qty END), 0)";

export interface RatedType {
  id: number;
  rate_qty: number | null;
  rate_period: string | null;
  auto_until: string | null;
}

/** The daily quantity of a rate; 0 without a positive rate. */
export function feedPerDay(type: Pick<RatedType, 'rate_qty' | 'rate_period'>): number {
  const qty = type.rate_qty ?? 0;
  if (!(qty > 0)) return 0;
  return type.rate_period === 'week' ? qty / 7 : qty;
}

const queues = new WeakMap<FarmDb, Promise<unknown>>();

/** Runs `task` after every booking already queued on the same database. */
export function serialised<T>(db: FarmDb, task: () => Promise<T>): Promise<T> {
  const previous = queues.get(db) ?? Promise.resolve();
  const run = previous.then(task, task);
  queues.set(
    db,
    run.catch(() => undefined),
  );
  return run;
}

export async function feedStock(repo: Repo, typeId: number): Promise<number> {
  const [row] = await repo.db.select<{ s: number }>(`SELECT ${STOCK_SQL} AS s FROM feed_moves WHERE type_id = ?`, [typeId]);
  return row?.s ?? 0;
}

/** Books one type's consumption from its `auto_until` up to `day`. */
export async function bookType(repo: Repo, type: RatedType, day: string): Promise<void> {
  if (type.auto_until === null) return;
  const days = daysBetween(type.auto_until, day);
  if (!(days > 0)) return;
  const stock = Math.max(0, await feedStock(repo, type.id));
  const qty = Math.min(feedPerDay(type) * days, stock);
  const stmts = [
    {
      sql: 'UPDATE feed_types SET auto_until = ? WHERE id = ? AND auto_until = ?',
      params: [day, type.id, type.auto_until],
    },
  ];
  if (qty > QTY_EPSILON) {
    const [last] = await repo.db.select<{ id: number; date: string }>(
      'SELECT id, date FROM feed_moves WHERE type_id = ? AND auto = 1 ORDER BY date DESC, id DESC LIMIT 1',
      [type.id],
    );
    // changes() is the row count of the update just before: 0 when another
    // booking moved `auto_until` after it was read here.
    stmts.push(
      last && last.date.slice(0, 7) === day.slice(0, 7)
        ? {
            sql: 'UPDATE feed_moves SET qty = qty + ?, date = ? WHERE id = ? AND changes() = 1',
            params: [qty, day, last.id],
          }
        : {
            sql: "INSERT INTO feed_moves (type_id, date, kind, qty, auto) SELECT ?, ?, 'out', ?, 1 WHERE changes() = 1",
            params: [type.id, day, qty],
          },
    );
  }
  await repo.db.batch(stmts);
}

/** Books every due type up to `day`; the caller holds the booking queue. */
export async function catchUp(repo: Repo, day: string, skipId?: number): Promise<void> {
  const types = await repo.db.select<RatedType>(
    'SELECT id, rate_qty, rate_period, auto_until FROM feed_types WHERE active = 1 AND rate_qty > 0 AND auto_until IS NOT NULL AND auto_until < ?',
    [day],
  );
  for (const type of types) {
    if (type.id !== skipId) await bookType(repo, type, day);
  }
}

export function catchUpFeed(repo: Repo, day?: string): Promise<void> {
  return serialised(repo.db, () => catchUp(repo, day ?? repo.today()));
}
