// A ewe's reason in the page's words: its value as the reason's text wants it,
// a bare figure ({v}) or a count of years, months or days in the language's
// plural forms ({years}, {months}, {days}), as the rest of the page counts.
import type { EweReason } from '../../../data/eweAssessment';
import { decimalText } from '../../../shared/i18n/format';
import type { Lang } from '../../../shared/i18n/messages';
import { countText } from '../../../shared/i18n/plural';
import { fill, type T } from '../../../shared/i18n/translator';
import { prefixedLabel } from '../../../shared/widgets/labels';

export function reasonText(reason: EweReason, t: T, lang: Lang): string {
  const shown = decimalText(reason.value ?? '');
  const n = Number(reason.value ?? Number.NaN);
  const counts = Number.isInteger(n)
    ? { years: countText(lang, 'yearsN', n, shown), months: countText(lang, 'lessonMonths', n, shown), days: countText(lang, 'lessonDays', n, shown) }
    : {};
  return fill(prefixedLabel(t, '', reason.code), { v: shown, ...counts });
}
