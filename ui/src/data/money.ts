// Expenses, other incomes, the period lists of money and the trade by breed.
// An expense or income with a `source_type` belongs to the record that wrote
// it (purchase, treatment, feed purchase, sale) and goes only with it.
import { auditStmt, BatchBuilder } from './batch';
import { checkDay, checkMoney } from './checks';
import { DomainError } from './domainError';
import { cleanText } from './input';
import { periodBounds, type Period, type Repo } from './repoCore';

export interface ExpenseInput {
  date: string;
  category: string;
  amount: number | string;
  notes?: string | null;
  receipt?: string | null;
}

export interface IncomeInput {
  date: string;
  category: string;
  amount: number | string;
  notes?: string | null;
}

export interface BreedRow {
  breed: string | null;
  active: number;
  sold: number;
  dead: number;
  sales: number;
  bought: number;
  purchases: number;
}

export async function addExpense(repo: Repo, expense: ExpenseInput): Promise<number> {
  const amount = checkMoney(expense.amount, 'bad_amount');
  if (amount === null || !(amount > 0)) throw new DomainError('bad_amount');
  if (cleanText(expense.category) === null) throw new DomainError('category_required');
  checkDay(expense.date, repo.today());
  const batch = new BatchBuilder();
  const ref = batch.add('INSERT INTO expenses (date, category, amount, notes, receipt) VALUES (?,?,?,?,?)', [
    expense.date,
    expense.category,
    amount,
    cleanText(expense.notes),
    expense.receipt || null,
  ]);
  // The receipt image never enters the log.
  const details = { ...expense, receipt: expense.receipt ? '[image]' : null };
  return batch.insertAudited(repo.db, ref, { entity: 'expense', details });
}

export interface ExpenseRow {
  id: number;
  date: string;
  category: string;
  amount: number;
  notes: string | null;
  has_receipt: number;
  /** Set for an expense that another record booked. */
  source_type: string | null;
}

export function listExpenses(repo: Repo, period: Period = {}): Promise<ExpenseRow[]> {
  return repo.db.select<ExpenseRow>(
    'SELECT id, date, category, amount, notes, receipt IS NOT NULL AS has_receipt, source_type FROM expenses ' +
      'WHERE date >= ? AND date <= ? ORDER BY date DESC, id DESC',
    periodBounds(period),
  );
}

export async function getReceipt(repo: Repo, id: number): Promise<string | null> {
  const [row] = await repo.db.select<{ receipt: string | null }>('SELECT receipt FROM expenses WHERE id = ?', [id]);
  return row?.receipt ?? null;
}

/** Deletes a row entered by hand; a missing row is no error and writes nothing. */
async function deleteUnlinked(
  repo: Repo,
  table: 'expenses' | 'incomes',
  entity: 'expense' | 'income',
  id: number,
): Promise<void> {
  const [row] = await repo.db.select<{ source_type: string | null }>(`SELECT source_type FROM ${table} WHERE id = ?`, [id]);
  if (!row) return;
  if (row.source_type != null) throw new DomainError(table === 'expenses' ? 'linked_expense' : 'linked_income');
  await repo.db.batch([{ sql: `DELETE FROM ${table} WHERE id = ?`, params: [id] }, auditStmt('delete', entity, id)]);
}

export function deleteExpense(repo: Repo, id: number): Promise<void> {
  return deleteUnlinked(repo, 'expenses', 'expense', id);
}

export async function addIncome(repo: Repo, income: IncomeInput): Promise<number> {
  const amount = checkMoney(income.amount, 'bad_amount');
  if (amount === null || !(amount > 0)) throw new DomainError('bad_amount');
  checkDay(income.date, repo.today());
  const batch = new BatchBuilder();
  const ref = batch.add('INSERT INTO incomes (date, category, amount, notes) VALUES (?,?,?,?)', [
    income.date,
    income.category,
    amount,
    cleanText(income.notes),
  ]);
  return batch.insertAudited(repo.db, ref, { entity: 'income', details: income });
}

export interface IncomeRow {
  id: number;
  date: string;
  category: string;
  amount: number;
  notes: string | null;
  source_type: string | null;
}

export interface SaleRow {
  id: number;
  animal_id: number;
  code: string;
  sex: string;
  date: string;
  buyer: string | null;
  weight: number | null;
  price: number;
  purchase_price: number | null;
}

export function listIncomes(repo: Repo, period: Period = {}): Promise<IncomeRow[]> {
  return repo.db.select<IncomeRow>(
    'SELECT id, date, category, amount, notes, source_type FROM incomes WHERE date >= ? AND date <= ? ORDER BY date DESC, id DESC',
    periodBounds(period),
  );
}

export function deleteIncome(repo: Repo, id: number): Promise<void> {
  return deleteUnlinked(repo, 'incomes', 'income', id);
}

export function listSales(repo: Repo, period: Period = {}): Promise<SaleRow[]> {
  return repo.db.select<SaleRow>(
    'SELECT s.id, s.animal_id, a.code, a.sex, s.date, s.buyer, s.weight, s.price, a.purchase_price ' +
      'FROM sales s JOIN animals a ON a.id = s.animal_id WHERE s.date >= ? AND s.date <= ? ORDER BY s.date DESC, s.id DESC',
    periodBounds(period),
  );
}

export function byBreed(repo: Repo, period: Period = {}): Promise<BreedRow[]> {
  const [from, to] = periodBounds(period);
  return repo.db.select<BreedRow>(
    'SELECT a.breed, ' +
      "SUM(a.status = 'active') AS active, " +
      'COALESCE(SUM(s.n), 0) AS sold, ' +
      // A dead animal without a status date makes its term NULL; COALESCE keeps a breed's sum at 0.
      "COALESCE(SUM(a.status = 'dead' AND a.status_date BETWEEN ? AND ?), 0) AS dead, " +
      'COALESCE(SUM(s.total), 0) AS sales, ' +
      "COALESCE(SUM(a.origin = 'purchased' AND a.entry_date BETWEEN ? AND ?), 0) AS bought, " +
      "COALESCE(SUM(CASE WHEN a.origin = 'purchased' AND a.entry_date BETWEEN ? AND ? THEN a.purchase_price END), 0) AS purchases " +
      'FROM animals a LEFT JOIN (SELECT animal_id, COUNT(*) AS n, SUM(price) AS total FROM sales ' +
      'WHERE date BETWEEN ? AND ? GROUP BY animal_id) s ON s.animal_id = a.id ' +
      'GROUP BY a.breed ORDER BY sales DESC, active DESC',
    [from, to, from, to, from, to, from, to],
  );
}

export interface SaleTotals {
  /** Number of sales. */
  sold: number;
  /** Sum of their prices. */
  sales: number;
  /** Sum of every income, those booked by sales included. */
  incomes: number;
}

/** The counts and sums of a period's sales and incomes, without reading their rows. */
export async function saleTotals(repo: Repo, period: Period = {}): Promise<SaleTotals> {
  const bounds = periodBounds(period);
  const [row] = await repo.db.select<SaleTotals>(
    'SELECT (SELECT COUNT(*) FROM sales WHERE date >= ? AND date <= ?) AS sold, ' +
      '(SELECT COALESCE(SUM(price), 0) FROM sales WHERE date >= ? AND date <= ?) AS sales, ' +
      '(SELECT COALESCE(SUM(amount), 0) FROM incomes WHERE date >= ? AND date <= ?) AS incomes',
    [...bounds, ...bounds, ...bounds],
  );
  return row!;
}

/**
 * A total split over `n` animals: each share is the total over n rounded to
 * the cent and the last takes the rest, so the shares add up to the total.
 * Where that rest would go below 0 (a few cents over many animals) the cents
 * are spread instead, one at most per share, the extra ones on the last.
 * Null when there is nothing to split.
 */
export function splitTotal(total: number, n: number): number[] | null {
  if (!(total > 0) || !Number.isFinite(total) || !(n >= 1)) return null;
  const cents = Math.round(total * 100);
  const share = Math.round(cents / n);
  const last = cents - share * (n - 1);
  if (last >= 0) return Array.from({ length: n }, (_, i) => (i === n - 1 ? last : share) / 100);
  const base = Math.floor(cents / n);
  const extra = cents - base * n;
  return Array.from({ length: n }, (_, i) => (base + (i >= n - extra ? 1 : 0)) / 100);
}

export const moneyOps = {
  saleTotals,
  addExpense,
  listExpenses,
  getReceipt,
  deleteExpense,
  addIncome,
  listIncomes,
  deleteIncome,
  listSales,
  byBreed,
};
