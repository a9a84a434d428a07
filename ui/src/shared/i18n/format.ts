// Money and date texts, the same in both languages, and the isolates that keep
// left-to-right values (codes, tags, doses, dates) in their own order.

const LRI = '\u2066';
const FSI = '\u2068';
const PDI = '\u2069';
/** Joins a number to its unit so a line never breaks between them. */
export const NBSP = '\u00a0';

const moneyFormat = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 2 });

/** A left-to-right value (code, ear tag, month, dose) that keeps its order inside Arabic text. */
export function ltr(text: string | null | undefined): string {
  return text ? `${LRI}${text}${PDI}` : '';
}

/** Text of either script (a name) that keeps its own order inside a line of the other. */
export function isolate(text: string | null | undefined): string {
  return text ? `${FSI}${text}${PDI}` : '';
}

/** A decimal figure as the program writes it, with a decimal comma and no grouping: 2.5 → "2,5". */
export function decimalText(value: number | string): string {
  return String(value).replace('.', ',');
}

/**
 * French (France) digits and separators followed by " DH" (a no-break space),
 * wrapped in a left-to-right isolate so that the amount reads correctly inside
 * Arabic text. The language does not change the result.
 */
export function formatMoney(amount: number | null | undefined, _lang?: string): string {
  const value = typeof amount === 'number' && Number.isFinite(amount) ? amount : 0;
  return `${LRI}${moneyFormat.format(value)}${NBSP}DH${PDI}`;
}

/** "2024-03-07" or "2024-03-07 10:15:00" → "07/03/2024"; nothing → "—". */
export function formatDate(date: string | null | undefined): string {
  if (!date) return '—';
  const [y = '', m = '', d = ''] = date.slice(0, 10).split('-');
  return [d, m, y].join('/');
}
