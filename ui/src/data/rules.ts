// Farm knowledge shared by the repository and the pages: settings and their
// defaults, breeds, money categories and the animal category rule.
import { MEASURE_BOUND } from './checks';
import { ageInMonths, today } from './dates';

export interface FarmSettings {
  farmName: string;
  targetEwes: number;
  gestationDays: number;
  adultAgeMonths: number;
  lambAlertDays: number;
  lang: string;
  theme: string;
  setupDone: boolean;
  /** Animal ids, in decimal, joined by commas. */
  lambAlertsHidden: string;
  /** One breed a line. */
  breeds: string;
}

export type SettingKey = keyof FarmSettings;

export const defaultBreeds: readonly string[] = [
  'Sardi',
  "D'man",
  'Timahdite',
  'Beni Guil',
  'Boujaâd',
  'Ouled Djellal',
  'Croisée',
];

export const settingsDefaults: Readonly<FarmSettings> = Object.freeze({
  farmName: '',
  targetEwes: 1000,
  gestationDays: 150,
  adultAgeMonths: 12,
  lambAlertDays: 21,
  lang: 'ar',
  theme: 'light',
  setupDone: false,
  lambAlertsHidden: '',
  breeds: defaultBreeds.join('\n'),
});

/** The whole-number settings the forms edit, with the bounds that the forms and the repository keep alike. */
export const settingBounds = {
  targetEwes: { min: 1, max: MEASURE_BOUND },
  gestationDays: { min: 130, max: 170 },
  lambAlertDays: { min: 1, max: 120 },
  adultAgeMonths: { min: 6, max: 24 },
} as const satisfies Partial<Record<SettingKey, { min: number; max: number }>>;

export function breedList(settings: Pick<FarmSettings, 'breeds'>): string[] {
  return settings.breeds
    .split('\n')
    .map((name) => name.trim())
    .filter((name) => name !== '');
}

export const capitalCategories = ['animals', 'equipment', 'building'] as const;
export const operatingCategories = [
  'feed',
  'health',
  'water',
  'electricity',
  'transport',
  'labor',
  'other',
] as const;
export const incomeCategories = ['wool', 'milk', 'manure', 'other'] as const;

export type CapitalCategory = (typeof capitalCategories)[number];
export type ExpenseCategory = CapitalCategory | (typeof operatingCategories)[number];
export type IncomeCategory = (typeof incomeCategories)[number] | 'animal_sale';

/** True for the capital group; any other code counts as operating. */
export function isCapital(category: string): boolean {
  return (capitalCategories as readonly string[]).includes(category);
}

/** SQL condition selecting capital expenses. */
export const capitalSql = `category IN (${capitalCategories.map((c) => `'${c}'`).join(',')})`;

export type AnimalCategory = 'ewe' | 'ram' | 'hawli' | 'lamb_f' | 'lamb_m';

export interface CategoryInput {
  sex: string;
  birth_date?: string | null;
  is_breeder?: number | boolean | null;
  first_lambing?: string | null;
}

/**
 * An animal counts as adult without a birth date or from `adultAgeMonths`
 * months of age; a female that has lambed by the day is a ewe at any age.
 */
export function animalCategory(animal: CategoryInput, adultAgeMonths: number, day: string = today()): AnimalCategory {
  return categoryAtAge(animal, ageInMonths(animal.birth_date, day), adultAgeMonths, day);
}

/** `animalCategory` for a caller that already has the age in months at the day. */
export function categoryAtAge(
  animal: CategoryInput,
  months: number | null,
  adultAgeMonths: number,
  day: string,
): AnimalCategory {
  const adult = months === null || months >= adultAgeMonths;
  if (animal.sex === 'F') {
    const hasLambed = !!animal.first_lambing && animal.first_lambing <= day;
    return adult || hasLambed ? 'ewe' : 'lamb_f';
  }
  if (!adult) return 'lamb_m';
  return animal.is_breeder ? 'ram' : 'hawli';
}
