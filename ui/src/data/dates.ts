// Date texts (year-month-day) on the computer's local calendar. Arithmetic
// works on calendar fields, never on elapsed milliseconds, so daylight-saving
// changes cannot shift a result by a day.

const DAY_MS = 86_400_000;

function pad(n: number, width: number): string {
  return String(n).padStart(width, '0');
}

/** The local date of `date` as a date text; years below 1000 are zero-filled. */
export function dateText(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}

/** Today's local date as a date text. */
export function today(): string {
  return dateText(new Date());
}

/** Local date from calendar fields; months and days out of range carry over. */
function localDate(year: number, monthIndex: number, day: number): Date {
  const date = new Date(2000, 0, 1);
  // setFullYear, unlike the constructor, does not read 0-99 as 1900-1999.
  date.setFullYear(year, monthIndex, day);
  return date;
}

function fields(text: string): [number, number, number] {
  const [y = NaN, m = NaN, d = NaN] = text.slice(0, 10).split('-').map(Number);
  return [y, m, d];
}

function digit(text: string, i: number): number {
  const c = text.charCodeAt(i) - 48;
  return c >= 0 && c <= 9 ? c : NaN;
}

function daysInMonth(year: number, month: number): number {
  if (month === 2) return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0 ? 29 : 28;
  return month === 4 || month === 6 || month === 9 || month === 11 ? 30 : 31;
}

/**
 * The fields of a well-formed date text of an existing day, read without a
 * Date (lists call this per animal); null for anything else, whose reading
 * through a Date may carry over.
 */
function exactFields(text: string): [number, number, number] | null {
  if (text.length < 10 || text.charCodeAt(4) !== 45 || text.charCodeAt(7) !== 45) return null;
  const y = digit(text, 0) * 1000 + digit(text, 1) * 100 + digit(text, 2) * 10 + digit(text, 3);
  const m = digit(text, 5) * 10 + digit(text, 6);
  const d = digit(text, 8) * 10 + digit(text, 9);
  // NaN fails every comparison.
  if (!(m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m))) return null;
  return [y, m, d];
}

/** Days from 1970-01-01 to a calendar date of the proleptic Gregorian calendar. */
function dayNumber(y: number, m: number, d: number): number {
  const yy = m <= 2 ? y - 1 : y;
  const era = Math.floor(yy / 400);
  const yoe = yy - era * 400;
  const doy = Math.floor((153 * ((m + 9) % 12) + 2) / 5) + d - 1;
  return era * 146097 + yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy - 719468;
}

/** The date text of a day number; null outside the four-digit years. */
function dayNumberText(n: number): string | null {
  const z = n + 719468;
  const era = Math.floor(z / 146097);
  const doe = z - era * 146097;
  const yoe = Math.floor((doe - Math.floor(doe / 1460) + Math.floor(doe / 36524) - Math.floor(doe / 146096)) / 365);
  const doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100));
  const mp = Math.floor((5 * doy + 2) / 153);
  const d = doy - Math.floor((153 * mp + 2) / 5) + 1;
  const m = mp < 10 ? mp + 3 : mp - 9;
  const y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  if (y < 0 || y > 9999) return null;
  return `${pad(y, 4)}-${pad(m, 2)}-${pad(d, 2)}`;
}

// The day of a list is the same for every row: read it once.
let lastDay = '';
let lastDayFields: [number, number, number] | null = null;

function dayFields(text: string): [number, number, number] | null {
  if (text !== lastDay) {
    lastDayFields = exactFields(text);
    lastDay = text;
  }
  return lastDayFields;
}

/** The local midnight of a date text. */
export function parseDate(text: string): Date {
  const [y, m, d] = fields(text);
  return localDate(y, m - 1, d);
}

export function addDays(text: string, n: number): string {
  const f = Number.isInteger(n) ? exactFields(text) : null;
  const fast = f && dayNumberText(dayNumber(f[0], f[1], f[2]) + n);
  if (fast) return fast;
  const date = parseDate(text);
  date.setDate(date.getDate() + n);
  return dateText(date);
}

/** Moves by n months, the day clamped to the end of the target month. */
export function addMonths(text: string, n: number): string {
  const date = parseDate(text);
  const day = date.getDate();
  const target = localDate(date.getFullYear(), date.getMonth() + n, 1);
  const lastDay = localDate(target.getFullYear(), target.getMonth() + 1, 0).getDate();
  target.setDate(Math.min(day, lastDay));
  return dateText(target);
}

/** Whole days from a to b; days of 23 or 25 hours count as one. */
export function daysBetween(a: string, b: string): number {
  const fa = exactFields(a);
  const fb = fa && dayFields(b);
  if (fa && fb) return dayNumber(fb[0], fb[1], fb[2]) - dayNumber(fa[0], fa[1], fa[2]);
  return Math.round((parseDate(b).getTime() - parseDate(a).getTime()) / DAY_MS);
}

/** Full months from birth to the day, never below 0; null without a birth date. */
export function ageInMonths(birth: string | null | undefined, day: string = today()): number | null {
  if (!birth) return null;
  const bf = exactFields(birth);
  const df = bf && dayFields(day);
  if (bf && df) {
    const months = 12 * (df[0] - bf[0]) + (df[1] - bf[1]) - (df[2] < bf[2] ? 1 : 0);
    return Math.max(0, months);
  }
  const b = parseDate(birth);
  const d = parseDate(day);
  const months =
    12 * (d.getFullYear() - b.getFullYear()) +
    (d.getMonth() - b.getMonth()) -
    (d.getDate() < b.getDate() ? 1 : 0);
  return Math.max(0, months);
}

/** The last day of a month text (year-month). */
export function monthEnd(month: string): string {
  const [y = NaN, m = NaN] = month.split('-').map(Number);
  return dateText(localDate(y, m, 0));
}

/** The period of a month text: its first to its last day; the empty text gives no bounds. */
export function monthPeriod(month: string): { from?: string; to?: string } {
  return month ? { from: `${month}-01`, to: monthEnd(month) } : {};
}
