// The farm's own figures in the built-in lessons' texts.
import type { FarmSettings } from '../../../data/rules';
import { messages, type Lang } from '../../../shared/i18n/messages';
import { countForms, countText, type CountKey } from '../../../shared/i18n/plural';

export type LessonValues = Readonly<Record<'gest' | 'adult' | 'alert' | 'goal' | 'rams' | 'area', string>>;

const grouping = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 0 });

/** French digit grouping with a no-break space ("2 500"), so a figure never breaks across lines. */
function grouped(n: number): string {
  return grouping.format(n).replace(/\u202f/g, '\u00a0');
}

export function lessonValues(
  settings: Pick<FarmSettings, 'gestationDays' | 'adultAgeMonths' | 'lambAlertDays' | 'targetEwes'>,
): LessonValues {
  const target = settings.targetEwes;
  return {
    gest: String(settings.gestationDays),
    adult: String(settings.adultAgeMonths),
    alert: String(settings.lambAlertDays || 21),
    goal: grouped(target),
    rams: grouped(Math.max(1, Math.ceil(target / 35))),
    area: grouped(Math.round(target * 2.5)),
  };
}

const figureNouns: readonly CountKey[] = ['lessonDays', 'lessonMonths', 'lessonEwes', 'lessonRams'];

/** The nouns a figure may carry in a language's texts, by the word written after it. */
function nounsByWord(lang: Lang): ReadonlyMap<string, CountKey> {
  const table = messages[lang] as Readonly<Record<string, string>>;
  const words = new Map<string, CountKey>();
  for (const key of figureNouns)
    for (const name of [key, ...countForms.map((form) => `${key}_${form}`)]) {
      const form = table[name];
      if (form?.includes('{n}')) words.set(form.replace('{n}', '').trim(), key);
    }
  return words;
}

const nouns: Readonly<Record<Lang, ReadonlyMap<string, CountKey>>> = { ar: nounsByWord('ar'), fr: nounsByWord('fr') };

// Braces are left as they are: "{n}" is where the figure goes.
const escaped = (text: string) => text.replace(/[.*+?^$()|[\]\\]/g, '\\$&');

/**
 * The ways a count of days is written in either language's lessons, each with
 * the count it gives: "14 jours" and "14 يوم" give 14, "يومين" gives 2.
 */
const dayCounts: readonly (readonly [RegExp, string | null])[] = (['ar', 'fr'] as const).flatMap((lang) => {
  const table = messages[lang] as Readonly<Record<string, string>>;
  return (['', '_one', '_two', '_few'] as const).flatMap((form) => {
    const text = table[`lessonDays${form}`];
    if (!text) return [];
    const fixed = text.includes('{n}') ? null : form === '_one' ? '1' : form === '_two' ? '2' : undefined;
    if (fixed === undefined) return [];
    return [[new RegExp(`${escaped(text).replace('{n}', '(\\d+)')}(?![\\p{L}\\p{M}])`, 'u'), fixed] as const];
  });
});

/** The first count of days the texts write, in their order: a copied lesson's alert age. */
export function daysWritten(texts: readonly (string | undefined)[]): string | undefined {
  for (const text of texts) {
    if (!text) continue;
    let first: { at: number; days: string } | undefined;
    for (const [pattern, fixed] of dayCounts) {
      const found = pattern.exec(text);
      if (found && (!first || found.index < first.at)) first = { at: found.index, days: fixed ?? found[1]! };
    }
    if (first) return first.days;
  }
  return undefined;
}

/**
 * Every occurrence of each placeholder replaced; the value goes in as typed.
 * With a language, a counted noun written right after a placeholder ("{rams}
 * béliers") takes the form that agrees with the figure ("1 bélier").
 */
export function fillLessonText(text: string, values: LessonValues, lang?: Lang): string {
  const filled = text.replace(
    /\{(gest|adult|alert|goal|rams|area)\}( ([\p{L}\p{M}]+))?/gu,
    (_, name: keyof LessonValues, after: string | undefined, word: string | undefined) => {
      const value = values[name];
      const noun = lang && word ? nouns[lang].get(word) : undefined;
      if (!lang || !noun) return value + (after ?? '');
      return countText(lang, noun, Number(value.replace(/\D/g, '')), value);
    },
  );
  // "لـ 35 نعجة" keeps the prefix apart from the figure; a count written as a
  // word alone ("نعجتين") takes it joined: "لنعجتين".
  return lang === 'ar' ? filled.replace(/(^|\s)([لفب])ـ (?=\p{L})/gu, '$1$2') : filled;
}
