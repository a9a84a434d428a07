// The feed types offered as one-click suggestions, named in each language.
import type { Lang } from '../../../shared/i18n/messages';

export const quickFeedTypes: readonly { ar: string; fr: string; unit: string }[] = [
  { ar: 'تبن', fr: 'Paille', unit: 'sack' },
  { ar: 'شمندر (لب البتراف)', fr: 'Pulpe de betterave', unit: 'kg' },
  { ar: 'شعير', fr: 'Orge', unit: 'kg' },
  { ar: 'نخالة', fr: 'Son', unit: 'sack' },
  { ar: 'فصة', fr: 'Luzerne', unit: 'bale' },
  { ar: 'علف مركب', fr: 'Aliment composé', unit: 'sack' },
];

/** The suggestions whose name in the language is not yet a type's name. */
export function quickChoices(lang: Lang, names: readonly string[]): { name: string; unit: string }[] {
  const taken = new Set(names);
  return quickFeedTypes.filter((q) => !taken.has(q[lang])).map((q) => ({ name: q[lang], unit: q.unit }));
}
