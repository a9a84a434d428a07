// Quantities of feed: their text, the decimal-comma input, and unit labels.
import { decimalText, isolate, ltr, NBSP } from '../i18n/format';
import type { Lang } from '../i18n/messages';
import { countForm, type CountKey } from '../i18n/plural';
import type { T } from '../i18n/translator';

const qtyFormat = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 2 });

/**
 * Two decimals at most, French separators ("1 234,5"), isolated so it reads the
 * same in Arabic; a unit's text follows after a no-break space ("7 botte").
 */
export function formatQty(qty: number | null | undefined, unit?: string): string {
  const value = typeof qty === 'number' && Number.isFinite(qty) ? qty : 0;
  // Rounding can leave "-0".
  const text = ltr(qtyFormat.format(value).replace(/^-0$/, '0'));
  return unit ? `${text}${NBSP}${isolate(unit)}` : text;
}

const ARABIC_DIGITS = /[\u0660-\u0669\u06f0-\u06f9]/g;
// Bidi marks that an amount copied from the page carries.
const MARKS = /[\u200e\u200f\u2066-\u2069]/g;
// Blanks, no-break blanks and the Arabic thousands mark between groups of three digits.
const GROUPED = /^([+-]?\d{1,3})((?:[ \u00a0\u202f\u2009\u066c]\d{3})+)([.,]\d*)?$/;
const PLAIN = /^[+-]?(\d+([.,]\d*)?|[.,]\d+)$/;

/** A typed decimal read apart: its value, and the digits after its decimal mark as typed. */
export interface TypedDecimal {
  /** NaN when the text cannot be read. */
  value: number;
  /** The digits after the decimal mark ("" without one). */
  fraction: string;
  /** The digits before the mark, without sign or blanks. */
  whole: string;
  /** Digit groups were parted by blanks ("1 500,5"). */
  grouped: boolean;
}

/**
 * A typed decimal: a comma or a point is the decimal mark ("2,5" and "2.5"
 * are 2.5), digit groups may be parted by blanks as the program writes
 * amounts ("1 500,50"), and Arabic-Indic digits are digits. Empty or
 * unreadable text (two marks, an exponent, letters) gives NaN, never 0.
 */
export function parseDecimal(text: string | null | undefined): TypedDecimal {
  let s = (text ?? '')
    .replace(MARKS, '')
    .replace(ARABIC_DIGITS, (d) => String(d.charCodeAt(0) & 0xf))
    .replace(/\u066b/g, ',')
    .replace(/\u2212/g, '-')
    .trim();
  const grouped = GROUPED.exec(s);
  if (grouped) s = grouped[1]! + grouped[2]!.replace(/\D/g, '') + (grouped[3] ?? '');
  if (!PLAIN.test(s)) return { value: Number.NaN, fraction: '', whole: '', grouped: false };
  const [whole = '', fraction = ''] = s.replace(/^[+-]/, '').split(/[.,]/);
  // "-0" is 0: never a negative zero that would be written "-0".
  return { value: Number(s.replace(',', '.')) + 0, fraction, whole, grouped: grouped !== null };
}

/**
 * The two readings of a typed figure whose one mark may part thousands as
 * well as decimals ("1.500": 1500 or 1,5), or null when it has one reading.
 * Three digits after a lone mark, a first group of one to three digits that
 * does not start with 0, and no more than two decimals once the zeros that
 * end them are dropped ("3,538" is a weight, "0,500" is a half).
 */
export function twoReadings(typed: TypedDecimal): { whole: string; decimal: string } | null {
  if (typed.grouped || typed.fraction.length !== 3 || !/^[1-9]\d{0,2}$/.test(typed.whole)) return null;
  const decimal = typed.fraction.replace(/0+$/, '');
  if (decimal.length > 2) return null;
  // Both readings keep the sign typed: "-1.500" is -1500 or -1,5.
  const sign = typed.value < 0 ? '-' : '';
  return {
    whole: `${sign}${Number(typed.whole + typed.fraction)}`,
    decimal: decimalText(`${sign}${Number(typed.whole)}${decimal ? `.${decimal}` : ''}`),
  };
}

/** The value of a typed decimal (`parseDecimal`): NaN when unreadable. */
export function readDecimal(text: string | null | undefined): number {
  return parseDecimal(text).value;
}

// Fifteen significant digits: every figure a farmer types, without the last
// digits of binary noise (0.1 + 0.2 shows as 0,3).
const editFormat = new Intl.NumberFormat('en-US', { maximumSignificantDigits: 15, useGrouping: false });

/**
 * A stored figure as an edit form fills its field: whole, not rounded as the
 * card shows it, with the decimal comma and no grouping. A field that still
 * holds this text gives back the stored figure itself (`NumberSpec.stored`).
 */
export function editText(value: number | null | undefined): string {
  if (typeof value !== 'number' || !Number.isFinite(value)) return '';
  // Adding 0 turns -0 into 0.
  return decimalText(editFormat.format(value + 0));
}

/** A figure rounded to the cent, as a field's hint shows a price: decimal comma, no grouping. */
export function centsText(value: number | null | undefined): string {
  if (typeof value !== 'number' || !Number.isFinite(value)) return '';
  return decimalText(String(Math.round(value * 100) / 100));
}

/** The four known feed units, in menu order. */
export const feedUnits = ['sack', 'kg', 'bale', 'unit'] as const;

export function isFeedUnit(unit: string): boolean {
  return (feedUnits as readonly string[]).includes(unit);
}

/** The text of a known unit; a unit of the farmer's own wording as typed. */
export function unitLabel(t: T, unit: string | null | undefined): string {
  if (!unit) return '';
  return isFeedUnit(unit) ? t(`u_${unit}`) : unit;
}

// The known units whose word changes with the quantity ("1 sac", "40 sacs"); kg never does.
const countedUnits: Readonly<Record<string, CountKey>> = { sack: 'qtySack', bale: 'qtyBale', unit: 'qtyUnit' };

/** A unit's word after a quantity, in the form the quantity takes; a unit of the farmer's own wording as typed. */
export function unitWord(t: T, lang: Lang, unit: string | null | undefined, qty: number | null | undefined): string {
  const key = unit && Object.hasOwn(countedUnits, unit) ? countedUnits[unit] : undefined;
  if (!key) return unitLabel(t, unit);
  // The form of the figure as written: two decimals at most, its sign aside.
  const shown = typeof qty === 'number' && Number.isFinite(qty) ? Math.abs(Math.round(qty * 100) / 100) : 0;
  return countForm(lang, key, shown);
}

/** A quantity and its unit's word in the form the quantity takes ("12,5 sacs"). */
export function formatQtyOf(t: T, lang: Lang, qty: number | null | undefined, unit: string | null | undefined): string {
  return formatQty(qty, unitWord(t, lang, unit, qty));
}

/**
 * The days a feed lasts, to show: none when the stock is not above 0 (what is
 * left of nothing is no count of days) or when the use per day is unknown.
 */
export function feedDaysLeft(type: { stock: number; days_left: number | null }): number | null {
  return type.stock > 0 && type.days_left != null ? type.days_left : null;
}

// A feed purchase's expense note as the repository writes it: name × quantity, the unit as stored, then the supplier.
const FEED_NOTE = /^(.+ × )(\d+(?:,\d+)?) (sack|kg|bale|unit)((?: · .*)?)$/s;

/**
 * A feed purchase's note in the page's language: its stored unit as the
 * unit's word for the quantity. A note of another shape (written by hand, or
 * before notes kept the stored unit) is shown as written.
 */
export function feedNoteText(t: T, lang: Lang, note: string | null | undefined): string {
  const m = FEED_NOTE.exec(note ?? '');
  if (!m) return note ?? '';
  const [, head, qty, unit, rest] = m as unknown as [string, string, string, string, string];
  return `${head}${qty} ${unitWord(t, lang, unit, Number(qty.replace(',', '.')))}${rest}`;
}
