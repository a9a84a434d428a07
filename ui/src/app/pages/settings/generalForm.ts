// The general settings form: its fields as typed, their bounds, and the
// settings they become.
import { settingBounds, type FarmSettings } from '../../../data/rules';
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

/** Whole numbers within the bounds the repository keeps too. */
export const numberFields: readonly { field: NumberField; label: string; min: number; max: number }[] = [
  { field: 'targetEwes', label: 'targetEwes', ...settingBounds.targetEwes },
  { field: 'gestationDays', label: 'gestationDays', ...settingBounds.gestationDays },
  { field: 'lambAlertDays', label: 'lambAlertDays', ...settingBounds.lambAlertDays },
  { field: 'adultAgeMonths', label: 'adultAge', ...settingBounds.adultAgeMonths },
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

/**
 * The settings the general card writes, and only those: a blank name or a
 * number out of its bounds is refused. Given the form as it was saved, only
 * the fields the farmer changed are read and sent, so a value stored by an
 * older copy never stops the save of another field.
 */
export function settingsOf(
  form: GeneralForm,
  read: FieldReader = fieldReader(null),
  t: T = (key) => key,
  saved?: GeneralForm,
): Partial<FarmSettings> {
  const changed = (field: keyof GeneralForm) => saved === undefined || form[field] !== saved[field];
  const out: Partial<FarmSettings> = {};
  if (changed('farmName')) out.farmName = read.text(form.farmName, { name: 'farmName', label: t('farmName'), required: true });
  for (const { field, label, min, max } of numberFields) {
    if (changed(field)) out[field] = read.whole(form[field], { name: field, label: t(label), required: true, min, max })!;
  }
  if (changed('lang')) out.lang = form.lang;
  if (changed('theme')) out.theme = form.theme;
  return out;
}
