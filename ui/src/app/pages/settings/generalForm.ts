// The general settings form: its fields as typed, their bounds, and the
// settings they become.
import type { FarmSettings } from '../../../data/rules';
import { fieldReader, type FieldReader } from '../../../shared/formFields';
import type { T } from '../../../shared/i18n/translator';

export interface GeneralForm {
  farmName: string;
  targetEwes: string;
  gestationDays: string;
  lambAlertDays: string;
  adultAgeMonths: string;
  lang: string;
  theme: string;
}

export type NumberField = 'targetEwes' | 'gestationDays' | 'lambAlertDays' | 'adultAgeMonths';

/** Whole numbers within these bounds; the inputs refuse the form otherwise. */
export const numberFields: readonly { field: NumberField; label: string; min: number; max?: number }[] = [
  { field: 'targetEwes', label: 'targetEwes', min: 1 },
  { field: 'gestationDays', label: 'gestationDays', min: 130, max: 170 },
  { field: 'lambAlertDays', label: 'lambAlertDays', min: 1, max: 120 },
  { field: 'adultAgeMonths', label: 'adultAge', min: 6, max: 24 },
];

export function formOf(settings: FarmSettings): GeneralForm {
  return {
    farmName: settings.farmName,
    targetEwes: String(settings.targetEwes),
    gestationDays: String(settings.gestationDays),
    lambAlertDays: String(settings.lambAlertDays),
    adultAgeMonths: String(settings.adultAgeMonths),
    lang: settings.lang,
    theme: settings.theme,
  };
}

/** The seven settings the general card writes, and only those; a blank name or a number out of its bounds is refused. */
export function settingsOf(form: GeneralForm, read: FieldReader = fieldReader(null), t: T = (key) => key): Partial<FarmSettings> {
  const numbers = Object.fromEntries(
    numberFields.map(({ field, label, min, max }) => [
      field,
      read.whole(form[field], { name: field, label: t(label), required: true, min, max })!,
    ]),
  ) as Record<NumberField, number>;
  return {
    farmName: read.text(form.farmName, { name: 'farmName', label: t('farmName'), required: true }),
    ...numbers,
    lang: form.lang,
    theme: form.theme,
  };
}
