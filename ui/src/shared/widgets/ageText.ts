// The age shown for a number of whole months.
import type { Lang } from '../i18n/messages';
import type { T } from '../i18n/translator';

const yearsWord: Readonly<Record<Lang, string>> = { fr: 'ans', ar: 'سنين' };

/** "—", "< 1 mois", "23 mois", or whole years and the months left ("2 ans 6 mois"). */
export function ageText(months: number | null | undefined, t: T, lang: Lang): string {
  if (months == null || !Number.isFinite(months)) return '—';
  const unit = t('months');
  if (months < 1) return `< 1 ${unit}`;
  if (months < 24) return `${months} ${unit}`;
  const years = Math.floor(months / 12);
  const rest = months % 12;
  return `${years} ${yearsWord[lang]}` + (rest ? ` ${rest} ${unit}` : '');
}
