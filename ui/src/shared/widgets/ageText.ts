// The age shown for a number of whole months.
import type { Lang } from '../i18n/messages';
import { countText } from '../i18n/plural';
import type { T } from '../i18n/translator';

/** "—", "< 1 mois", "23 mois", or whole years and the months left ("2 ans 6 mois"). */
export function ageText(months: number | null | undefined, t: T, lang: Lang): string {
  if (months == null || !Number.isFinite(months)) return '—';
  if (months < 1) return `< 1 ${t('months')}`;
  if (months < 24) return countText(lang, 'lessonMonths', months);
  const years = Math.floor(months / 12);
  const rest = months % 12;
  return countText(lang, 'yearsN', years) + (rest ? ` ${countText(lang, 'lessonMonths', rest)}` : '');
}
