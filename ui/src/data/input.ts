// Cleaning of values that come from forms, and the rounding used in figures.

/** Trimmed text, or null when nothing is left. */
export function cleanText(value: string | null | undefined): string | null {
  const text = (value ?? '').trim();
  return text === '' ? null : text;
}

/** A record's `active` flag as stored: off for false or 0 (a row read back), else on. */
export function activeFlag(value: boolean | number | null | undefined): 0 | 1 {
  return value === false || value === 0 ? 0 : 1;
}

const HALF_TOLERANCE = 1e-9;

/**
 * Rounds to `decimals` places, halves upward. Binary fractions such as
 * 0.145 * 100 = 14.499999999999998 count as the halves they stand for. The
 * tolerance is fixed: one growing with the value would take 100000.0049 for
 * a half and round it up.
 */
export function roundHalfUp(value: number, decimals = 0): number {
  const factor = 10 ** decimals;
  const scaled = value * factor;
  const floor = Math.floor(scaled);
  const rest = scaled - floor;
  const whole = rest >= 0.5 - HALF_TOLERANCE ? floor + 1 : floor;
  return whole / factor;
}

/** The value written with one decimal, halves upward (1.25 gives "1.3"). */
export function oneDecimal(value: number): string {
  return roundHalfUp(value, 1).toFixed(1);
}
