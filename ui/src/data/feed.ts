// The feed store: feed types, stock moves, stock figures and alerts. Every
// list and change books the automatic consumption first (feedBooking.ts).
import { auditIfChanged, auditStmt, BatchBuilder, mapUniqueError, updateIfChanged } from './batch';
import { checkDay, checkMeasure, checkMoney, checkName, checkNameFree, checkOptionalDay, MEASURE_BOUND, toCents } from './checks';
import { daysBetween, addDays } from './dates';
import { DomainError } from './domainError';
import type { SqlParam } from './farmDb';
import { bookType, catchUp, catchUpFeed, feedPerDay, feedStock, QTY_EPSILON, serialised, type RatedType } from './feedBooking';
import { activeFlag, cleanText, roundHalfUp } from './input';
import { periodBounds, requireRow, type Period, type Repo } from './repoCore';

export { catchUpFeed, feedPerDay, feedStock, QTY_EPSILON } from './feedBooking';

export interface FeedTypeInput {
  id?: number | null;
  name: string;
  unit?: string | null;
  kg_per_unit?: number | string | null;
  min_stock?: number | string | null;
  notes?: string | null;
  active?: boolean | number | null;
  /** Opening stock of a new type, written in the same batch as the type. */
  initial?: Omit<InitialFeed, 'type_id'> | null;
}

export interface InitialFeed {
  type_id: number | null;
  qty: number | string;
  date: string;
  unit_price?: number | string | null;
  notes?: string | null;
}

export interface FeedPurchase {
  type_id: number | null;
  qty: number | string;
  date: string;
  total?: number | string | null;
  unit_price?: number | string | null;
  supplier?: string | null;
  notes?: string | null;
}

export interface FeedUse {
  type_id: number | null;
  qty: number | string;
  date: string;
  notes?: string | null;
}

export interface FeedCount {
  type_id: number | null;
  counted: number | string | null;
  date: string;
  notes?: string | null;
}

export interface FeedRate {
  type_id: number;
  qty: number | string | null;
  period: string;
  since?: string | null;
}

export interface FeedTypeRow {
  id: number;
  name: string;
  unit: string;
  kg_per_unit: number | null;
  min_stock: number | null;
  notes: string | null;
  active: number;
  rate_qty: number | null;
  rate_period: string | null;
  auto_until: string | null;
  stock: number;
  in_qty: number;
  in_cost: number;
  used_30: number;
  first_use_30: string | null;
  last_buy: string | null;
  n_moves: number;
  avg_price: number | null;
  per_day: number;
  days_left: number | null;
  value: number;
  low: boolean;
}


export async function listFeedTypes(repo: Repo, all: boolean = false, day?: string): Promise<FeedTypeRow[]> {
  const on = day ?? repo.today();
  await catchUpFeed(repo, on);
  const since = addDays(on, -30);
  const rows = await repo.db.select<Omit<FeedTypeRow, 'avg_price' | 'per_day' | 'days_left' | 'value' | 'low'>>(
    'SELECT ft.*, COALESCE(m.stock, 0) AS stock, COALESCE(m.in_qty, 0) AS in_qty, COALESCE(m.in_cost, 0) AS in_cost, ' +
      'COALESCE(m.used_30, 0) AS used_30, m.first_use_30, m.last_buy, COALESCE(m.n_moves, 0) AS n_moves ' +
      'FROM feed_types ft LEFT JOIN (SELECT type_id, ' +
      "SUM(CASE kind WHEN 'out' THEN -qty ELSE qty END) AS stock, " +
      "SUM(CASE WHEN kind = 'in' AND total > 0 THEN qty ELSE 0 END) AS in_qty, " +
      "SUM(CASE WHEN kind = 'in' THEN total END) AS in_cost, " +
      "SUM(CASE WHEN kind = 'out' AND date > ? THEN qty ELSE 0 END) AS used_30, " +
      "MIN(CASE WHEN kind = 'out' AND date > ? THEN date END) AS first_use_30, " +
      "MAX(CASE WHEN kind = 'in' THEN date END) AS last_buy, " +
      'COUNT(*) AS n_moves FROM feed_moves GROUP BY type_id) m ON m.type_id = ft.id' +
      (all ? '' : ' WHERE ft.active = 1') +
      ' ORDER BY ft.active DESC, ft.name',
    [since, since],
  );
  return rows.map((row) => {
    const avgPrice = row.in_qty > 0 ? row.in_cost / row.in_qty : null;
    let perDay = feedPerDay(row);
    if (perDay === 0 && row.first_use_30) {
      const span = Math.min(30, Math.max(1, daysBetween(row.first_use_30, on) + 1));
      perDay = row.used_30 / span;
    }
    // Rounded down with the comparisons' tolerance: 0.3 kg at 0.1 kg a day is 3 days, not 2.
    const daysLeft = perDay > 0 ? Math.floor(row.stock / perDay + QTY_EPSILON) : null;
    const minStock = row.min_stock ?? 0;
    return {
      ...row,
      avg_price: avgPrice,
      per_day: perDay,
      days_left: daysLeft,
      value: avgPrice === null ? 0 : Math.max(0, row.stock) * avgPrice,
      low:
        row.active === 1 &&
        ((minStock > 0 && row.stock <= minStock + QTY_EPSILON) || (daysLeft !== null && daysLeft <= 7)),
    };
  });
}

export async function feedAlerts(repo: Repo, day?: string): Promise<FeedTypeRow[]> {
  return (await listFeedTypes(repo, false, day)).filter((row) => row.low);
}

/** A quantity above 0, or the domain error `bad_qty`. */
function positiveQty(value: unknown): number {
  const qty = checkMeasure(value, 'bad_qty');
  if (qty === null || !(qty > 0)) throw new DomainError('bad_qty');
  return qty;
}

function checkInitial(repo: Repo, stock: Omit<InitialFeed, 'type_id'>): number {
  const qty = positiveQty(stock.qty);
  checkDay(stock.date, repo.today());
  checkMeasure(stock.unit_price, 'bad_amount');
  return qty;
}

/** The opening-stock move and its audit row, for a type id or a reference to its insert. */
function addInitialStmts(batch: BatchBuilder, typeId: SqlParam, qty: number, stock: Omit<InitialFeed, 'type_id'>) {
  const price = checkMoney(stock.unit_price, 'bad_amount');
  const unitPrice = price !== null && price > 0 ? price : null;
  const move = batch.add(
    "INSERT INTO feed_moves (type_id, date, kind, qty, unit_price, total, notes, initial) VALUES (?,?,'in',?,?,?,?,1)",
    [typeId, stock.date, qty, unitPrice, unitPrice === null ? null : toCents(unitPrice * qty), cleanText(stock.notes)],
  );
  // The type id may be a reference, so SQL splices it into the details; the
  // quantity is written by JSON.stringify, as every other audit row is, since
  // engines render a real number with different digits.
  batch.add(
    "INSERT INTO audit_log (action, entity, entity_id, details) VALUES ('create', 'feed_initial', ?, printf('{\"type_id\":%d,\"qty\":%s}', ?, ?))",
    [move, typeId, JSON.stringify(qty)],
  );
  return move;
}

export async function saveFeedType(repo: Repo, type: FeedTypeInput): Promise<number> {
  const name = checkName(type.name);
  const initial = !type.id && type.initial ? type.initial : null;
  const initialQty = initial ? checkInitial(repo, initial) : 0;
  const unit = cleanText(type.unit) ?? 'kg';
  const values = [
    name,
    unit,
    checkMeasure(type.kg_per_unit, 'bad_qty') || null,
    checkMeasure(type.min_stock, 'bad_qty') || null,
    cleanText(type.notes),
    activeFlag(type.active),
  ];
  if (type.id) await requireRow(repo, 'feed_types', type.id);
  await checkNameFree(repo.db, 'feed_types', name, type.id);
  if (type.id) {
    await repo.db
      .batch([
        updateIfChanged('feed_types', ['name', 'unit', 'kg_per_unit', 'min_stock', 'notes', 'active'], values, type.id),
        auditIfChanged('update', 'feed_type', type.id, { name, unit }),
      ])
      .catch(mapUniqueError);
    return type.id;
  }
  const batch = new BatchBuilder();
  const ref = batch.add(
    'INSERT INTO feed_types (name, unit, kg_per_unit, min_stock, notes, active) VALUES (?,?,?,?,?,?)',
    values,
  );
  batch.push(auditStmt('create', 'feed_type', ref, { name, unit }));
  if (initial) addInitialStmts(batch, ref, initialQty, initial);
  return batch.insertAudited(repo.db, ref, null);
}

export async function deleteFeedType(repo: Repo, id: number): Promise<void> {
  await repo.db.batch([
    {
      sql: "UPDATE expenses SET source_type = NULL, source_id = NULL WHERE source_type = 'feed' AND source_id IN (SELECT id FROM feed_moves WHERE type_id = ?)",
      params: [id],
    },
    { sql: 'DELETE FROM feed_moves WHERE type_id = ?', params: [id] },
    { sql: 'DELETE FROM feed_types WHERE id = ?', params: [id] },
    auditStmt('delete', 'feed_type', id),
  ]);
}

export async function addInitialFeed(repo: Repo, stock: InitialFeed): Promise<number> {
  if (!stock.type_id) throw new DomainError('type_required');
  const qty = checkInitial(repo, stock);
  await catchUpFeed(repo);
  const batch = new BatchBuilder();
  const move = addInitialStmts(batch, stock.type_id, qty, stock);
  return batch.insertAudited(repo.db, move, null);
}

/** The quantity written in its shortest form, to two decimals at most, with a decimal comma. */
function qtyText(qty: number): string {
  return String(roundHalfUp(qty, 2)).replace('.', ',');
}

export async function buyFeed(repo: Repo, purchase: FeedPurchase): Promise<number> {
  if (!purchase.type_id) throw new DomainError('type_required');
  const qty = positiveQty(purchase.qty);
  checkDay(purchase.date, repo.today());
  const given = checkMoney(purchase.total, 'bad_amount');
  const unit = checkMoney(purchase.unit_price, 'bad_amount');
  const total = toCents(given ? given : unit ? unit * qty : 0);
  if (!(total > 0) || total > MEASURE_BOUND) throw new DomainError('bad_amount');
  await catchUpFeed(repo);
  const [type] = await repo.db.select<{ name: string; unit: string }>('SELECT name, unit FROM feed_types WHERE id = ?', [
    purchase.type_id,
  ]);
  if (!type) throw new DomainError('not_found');
  const supplier = cleanText(purchase.supplier);
  // The unit as stored, never a language's word for it: other copies and the other language read the note too.
  const note = `${type.name} × ${qtyText(qty)} ${type.unit}${supplier ? ` · ${supplier}` : ''}`;

  const batch = new BatchBuilder();
  const move = batch.add(
    "INSERT INTO feed_moves (type_id, date, kind, qty, unit_price, total, supplier, notes) VALUES (?,?,'in',?,?,?,?,?)",
    [purchase.type_id, purchase.date, qty, toCents(total / qty), total, supplier, cleanText(purchase.notes)],
  );
  batch.add(
    "INSERT INTO expenses (date, category, amount, notes, source_type, source_id) VALUES (?, 'feed', ?, ?, 'feed', ?)",
    [purchase.date, total, note, move],
  );
  return batch.insertAudited(repo.db, move, { entity: 'feed_in', details: { type: type.name, qty, total } });
}

export async function useFeed(repo: Repo, use: FeedUse): Promise<number> {
  if (!use.type_id) throw new DomainError('type_required');
  const qty = positiveQty(use.qty);
  checkDay(use.date, repo.today());
  await catchUpFeed(repo);
  if (qty > (await feedStock(repo, use.type_id)) + QTY_EPSILON) throw new DomainError('not_enough_stock');
  const batch = new BatchBuilder();
  const move = batch.add("INSERT INTO feed_moves (type_id, date, kind, qty, notes) VALUES (?,?,'out',?,?)", [
    use.type_id,
    use.date,
    qty,
    cleanText(use.notes),
  ]);
  return batch.insertAudited(repo.db, move, { entity: 'feed_out', details: { type_id: use.type_id, qty } });
}

export async function countFeed(repo: Repo, count: FeedCount): Promise<number | null> {
  if (!count.type_id) throw new DomainError('type_required');
  const counted = typeof count.counted === 'number' && Number.isNaN(count.counted) ? null : checkMeasure(count.counted, 'bad_qty');
  if (counted === null) throw new DomainError('bad_qty');
  checkDay(count.date);
  await catchUpFeed(repo);
  const diff = counted - (await feedStock(repo, count.type_id));
  if (Math.abs(diff) < QTY_EPSILON) return null;
  const batch = new BatchBuilder();
  const move = batch.add("INSERT INTO feed_moves (type_id, date, kind, qty, notes) VALUES (?,?,'adjust',?,?)", [
    count.type_id,
    count.date,
    diff,
    cleanText(count.notes),
  ]);
  return batch.insertAudited(repo.db, move, { entity: 'feed_adjust', details: { type_id: count.type_id, diff } });
}

/**
 * Changes a type's rate. A start in the past ends the old rate at that start:
 * the old rate is booked up to it, never beyond, and the new one from it.
 * Days that the old rate had already booked past the start stay booked, and
 * the new rate starts after them. Stopping the rate with a past start books
 * the old rate up to that start too. The audit row names the start in both
 * cases, since a stop leaves no date behind in the type.
 */
export function setFeedRate(repo: Repo, rate: FeedRate): Promise<void> {
  return serialised(repo.db, async () => {
    const today = repo.today();
    const qty = checkMeasure(rate.qty, 'bad_qty');
    const perPeriod = qty !== null && qty > 0 ? qty : null;
    const asked = checkOptionalDay(rate.since);
    let start = asked && asked < today ? asked : today;
    await catchUp(repo, today, rate.type_id);

    const [old] = await repo.db.select<RatedType & { active: number }>(
      'SELECT id, rate_qty, rate_period, auto_until, active FROM feed_types WHERE id = ?',
      [rate.type_id],
    );
    if (old && old.active === 1 && feedPerDay(old) > 0 && old.auto_until !== null) {
      await bookType(repo, old, start);
      if (old.auto_until > start) start = old.auto_until;
    }
    const since = perPeriod === null ? null : start;
    await repo.db.batch([
      updateIfChanged('feed_types', ['rate_qty', 'rate_period', 'auto_until'], [perPeriod, rate.period, since], rate.type_id),
      auditIfChanged('update', 'feed_rate', rate.type_id, { qty: perPeriod, period: rate.period, since: start }),
    ]);
    if (since !== null && since < today) await catchUp(repo, today);
  });
}

export interface FeedMoveFilter extends Period {
  type_id?: number | null;
}

export interface FeedMoveRow {
  id: number;
  type_id: number;
  date: string;
  kind: 'in' | 'out' | 'adjust';
  /** For a count, the signed difference. */
  qty: number;
  unit_price: number | null;
  total: number | null;
  supplier: string | null;
  notes: string | null;
  auto: number;
  initial: number;
  type_name: string;
  unit: string;
}

export function listFeedMoves(repo: Repo, filter: FeedMoveFilter = {}): Promise<FeedMoveRow[]> {
  const type = filter.type_id ?? null;
  return repo.db.select<FeedMoveRow>(
    'SELECT m.*, ft.name AS type_name, ft.unit FROM feed_moves m JOIN feed_types ft ON ft.id = m.type_id ' +
      'WHERE (? IS NULL OR m.type_id = ?) AND m.date >= ? AND m.date <= ? ORDER BY m.date DESC, m.id DESC',
    [type, type, ...periodBounds(filter)],
  );
}

export async function deleteFeedMove(repo: Repo, id: number): Promise<void> {
  await repo.db.batch([
    { sql: "DELETE FROM expenses WHERE source_type = 'feed' AND source_id = ?", params: [id] },
    { sql: 'DELETE FROM feed_moves WHERE id = ?', params: [id] },
    auditStmt('delete', 'feed_move', id),
  ]);
}

export const feedOps = {
  listFeedTypes,
  feedAlerts,
  saveFeedType,
  deleteFeedType,
  addInitialFeed,
  buyFeed,
  useFeed,
  countFeed,
  setFeedRate,
  listFeedMoves,
  deleteFeedMove,
  catchUpFeed,
  feedStock,
};
