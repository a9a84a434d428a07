// The checks every write shares: a day that exists, a measure that is a real
// figure, a name that is not blank, and names compared as a farmer reads them.
// Rows merged from a sync file do not pass here: the merge keeps what the
// other copy holds.
import { DomainError, type DomainErrorCode } from './domainError';
import type { FarmDb } from './farmDb';

/** Beyond any farm's figure: a typing slip, never an amount. */
export const MEASURE_BOUND = 1e12;

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const PLAIN_NUMBER = /^[+-]?(\d+(\.\d*)?|\.\d+)$/;

/** A date text of the form year-month-day that names a day of the calendar. */
export function isRealDay(value: unknown): value is string {
  if (typeof value !== 'string') return false;
  const m = DAY.exec(value);
  if (!m) return false;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const date = new Date(Date.UTC(2000, mo - 1, d));
  date.setUTCFullYear(y);
  return date.getUTCFullYear() === y && date.getUTCMonth() === mo - 1 && date.getUTCDate() === d;
}

/** A required day: `bad_date` unless it is a real day, `future_date` when after `latest`. */
export function checkDay(value: unknown, latest?: string): string {
  if (!isRealDay(value)) throw new DomainError('bad_date');
  if (latest !== undefined && value > latest) throw new DomainError('future_date');
  return value;
}

/** An optional day: null when missing or blank, else as `checkDay`. */
export function checkOptionalDay(value: unknown, latest?: string): string | null {
  if (value === null || value === undefined || (typeof value === 'string' && value.trim() === '')) return null;
  return checkDay(value, latest);
}

/**
 * A weight, price, quantity or rate: null when missing or blank; else a
 * finite number from 0 to the bound, written as a number or as plain digits
 * with a decimal point, or the error `code`. "1,5" is the form's to read.
 */
export function checkMeasure(value: unknown, code: DomainErrorCode): number | null {
  if (value === null || value === undefined) return null;
  let n: number;
  if (typeof value === 'number') n = value;
  else if (typeof value === 'string') {
    const text = value.trim();
    if (text === '') return null;
    if (!PLAIN_NUMBER.test(text)) throw new DomainError(code);
    n = Number(text);
  } else throw new DomainError(code);
  if (!Number.isFinite(n) || n < 0 || n > MEASURE_BOUND) throw new DomainError(code);
  return n;
}

/** A count, a capacity or days: null when missing or blank, else a whole number from 0, or `code`. */
export function checkWhole(value: unknown, code: DomainErrorCode): number | null {
  const n = checkMeasure(value, code);
  if (n !== null && !Number.isInteger(n)) throw new DomainError(code);
  return n;
}

/** A name: trimmed, `name_required` when nothing is left. */
export function checkName(value: unknown): string {
  const text = typeof value === 'string' ? value.trim() : '';
  if (text === '') throw new DomainError('name_required');
  return text;
}

/** A name as a farmer reads it: composed, and in small letters the Unicode way. */
export function foldName(name: string): string {
  return name.normalize('NFC').trim().replace(/\s+/g, ' ').toLocaleLowerCase();
}

/** Refuses a name that another row of the table already holds, in any case. */
export async function checkNameFree(
  db: FarmDb,
  table: 'treatment_types' | 'zones' | 'feed_types',
  name: string,
  id?: number | null,
): Promise<void> {
  const rows = await db.select<{ id: number; name: string }>(`SELECT id, name FROM ${table}`);
  const folded = foldName(name);
  if (rows.some((row) => row.id !== id && foldName(row.name) === folded)) throw new DomainError('name_taken');
}
