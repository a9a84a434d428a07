// The checks every write shares: a day that exists, a measure that is a real
// figure, money to the cent, a name that is not blank nor too long, and names
// compared as a farmer reads them.
// Rows merged from a sync file do not pass here: the merge keeps what the
// other copy holds.
import { DomainError, type DomainErrorCode } from './domainError';
import type { FarmDb } from './farmDb';

/** Beyond any farm's figure: a typing slip, never an amount. */
export const MEASURE_BOUND = 1e12;

/** Names of zones, types and breeds past this many characters break every layout. */
export const NAME_MAX_CHARS = 80;

/** A year typed with two digits ("15/03/25") reads as year 25: no farm record is that old. */
export const FIRST_YEAR = 1900;

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const PLAIN_NUMBER = /^[+-]?(\d+(\.\d*)?|\.\d+)$/;

/** The year of a date text of the form year-month-day, or null for any other text. */
export function dayYear(value: unknown): number | null {
  const m = typeof value === 'string' ? DAY.exec(value) : null;
  return m ? Number(m[1]) : null;
}

/** A date text of the form year-month-day that names a day of the calendar from FIRST_YEAR on. */
export function isRealDay(value: unknown): value is string {
  if (typeof value !== 'string') return false;
  const m = DAY.exec(value);
  if (!m) return false;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (y < FIRST_YEAR) return false;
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

/** An amount of money to the cent: 0.1 + 0.2 is stored as 0.3, never with float residue. */
export function toCents(value: number): number {
  return Math.round(value * 100) / 100;
}

/** An amount as `checkMeasure`, stored rounded to the cent. */
export function checkMoney(value: unknown, code: DomainErrorCode): number | null {
  const n = checkMeasure(value, code);
  return n === null ? null : toCents(n);
}

/** A count, a capacity or days: null when missing or blank, else a whole number from 0, or `code`. */
export function checkWhole(value: unknown, code: DomainErrorCode): number | null {
  const n = checkMeasure(value, code);
  if (n !== null && !Number.isInteger(n)) throw new DomainError(code);
  return n;
}

/** A name: trimmed, `name_required` when nothing is left, `name_too_long` past NAME_MAX_CHARS characters. */
export function checkName(value: unknown): string {
  const text = typeof value === 'string' ? value.trim() : '';
  if (text === '') throw new DomainError('name_required');
  return checkNameLength(text);
}

/** A name that may be left out (the breed typed on an animal): `name_too_long` past NAME_MAX_CHARS characters. */
export function checkNameLength<V>(value: V): V {
  if (typeof value === 'string' && [...value.trim()].length > NAME_MAX_CHARS) throw new DomainError('name_too_long');
  return value;
}

/**
 * A name as a farmer reads it: composed, blanks trimmed and inner runs of
 * blanks read as one, in small letters the Unicode way. Two names that fold
 * alike are the same name. The lower case is Unicode's own, never the
 * system locale's (a Turkish one reads "I" as "ı"), as the host folds names.
 */
export function foldName(name: string): string {
  return name.normalize('NFC').trim().replace(/\s+/g, ' ').toLowerCase();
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
