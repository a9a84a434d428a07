// Money and date texts, the same in both languages.

const LRI = '\u2066';
const PDI = '\u2069';

const moneyFormat = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 2 });

/**
 * French (France) digits and separators followed by " DH", wrapped in a
 * left-to-right isolate so that the amount reads correctly inside Arabic text.
 * The language does not change the result.
 */
export function formatMoney(amount: number | null | undefined, _lang?: string): string {
  const value = typeof amount === 'number' && Number.isFinite(amount) ? amount : 0;
  return `${LRI}${moneyFormat.format(value)} DH${PDI}`;
}

/** "2024-03-07" or "2024-03-07 10:15:00" → "07/03/2024"; nothing → "—". */
export function formatDate(date: string | null | undefined): string {
  if (!date) return '—';
  const [y = '', m = '', d = ''] = date.slice(0, 10).split('-');
  return [d, m, y].join('/');
}
