// A count and its noun, in the form the language's plural rules pick.
import { messages, type Lang } from './messages';
import { fill } from './translator';

/** The nouns kept with their count forms in the dictionaries. */
export const countKeys = [
  'slidesN',
  'lessonDays',
  'lessonMonths',
  'lessonEwes',
  'lessonRams',
  'yearsN',
  'headsN',
  'lambAlertTitle',
  // The word alone: a quantity is written apart from it.
  'qtySack',
  'qtyBale',
  'qtyUnit',
] as const;
export type CountKey = (typeof countKeys)[number];

/** The dictionaries hold these forms; any other category takes the general one. */
export const countForms = ['one', 'two', 'few'] as const;

const rules: Readonly<Record<Lang, Intl.PluralRules>> = { ar: new Intl.PluralRules('ar'), fr: new Intl.PluralRules('fr') };

/** The form of `key` for n, "{n}" not yet filled. */
export function countForm(lang: Lang, key: CountKey, n: number): string {
  const table = messages[lang] as Readonly<Record<string, string>>;
  const category = rules[lang].select(n);
  return table[`${key}_${category}`] ?? table[key] ?? key;
}

/** The count n with its noun; `shown` is how n is written (digit grouping). */
export function countText(lang: Lang, key: CountKey, n: number, shown: string = String(n)): string {
  return fill(countForm(lang, key, n), { n: shown });
}
