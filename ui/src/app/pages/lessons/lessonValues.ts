// The farm's own figures in the built-in lessons' texts.
import type { FarmSettings } from '../../../data/rules';
import { fill } from '../../../shared/i18n/translator';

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
    rams: String(Math.max(1, Math.ceil(target / 35))),
    area: grouped(Math.round(target * 2.5)),
  };
}

/** Every occurrence of each placeholder replaced; the value goes in as typed. */
export function fillLessonText(text: string, values: LessonValues): string {
  return fill(text, values);
}
