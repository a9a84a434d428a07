// Quantities of feed: their text, the decimal-comma input, and unit labels.
import { isolate, ltr, NBSP } from '../i18n/format';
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

/**
 * A typed decimal: the first comma is a decimal point ("2,5" is 2.5).
 * Empty or unreadable text gives NaN, never 0.
 */
export function readDecimal(text: string | null | undefined): number {
  const trimmed = (text ?? '').trim().replace(',', '.');
  if (trimmed === '') return Number.NaN;
  return Number(trimmed);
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
