// Quantities of feed: their text, the decimal-comma input, and unit labels.
import { decimalText, isolate, ltr, NBSP } from '../i18n/format';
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
  return { value: Number(s.replace(',', '.')), fraction, whole, grouped: grouped !== null };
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
