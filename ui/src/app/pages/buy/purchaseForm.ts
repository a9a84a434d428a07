// The buying form's values and the purchase they make: ages typed in months
// (the animal) and days (its lambs) become estimated birth dates counted
// back from the purchase day.
import type { Purchase } from '../../../data/animals';
import { addDays, addMonths } from '../../../data/dates';

export const MAX_LAMBS = 3;

export type BuyKind = 'ewe' | 'ram' | 'hawli';

export interface LambRow {
  sex: 'F' | 'M';
  ageDays: string;
}

export interface BuyForm {
  date: string;
  source: string;
  price: string;
  sex: 'F' | 'M';
  breeder: boolean;
  breed: string;
  ageMonths: string;
  earTag: string;
  notes: string;
  photo: string | null;
  withLamb: boolean;
  lambs: LambRow[];
  zone: number | null;
}

export function blankBuy(today: string): BuyForm {
  return {
    date: today,
    source: '',
    price: '',
    sex: 'F',
    breeder: false,
    breed: 'Sardi',
    ageMonths: '24',
    earTag: '',
    notes: '',
    photo: null,
    withLamb: false,
    lambs: [{ sex: 'F', ageDays: '15' }],
    zone: null,
  };
}

export function kindOf(form: BuyForm): BuyKind {
  return form.sex === 'F' ? 'ewe' : form.breeder ? 'ram' : 'hawli';
}

/** The choice of kind: a male is bought without lambs. */
export function withKind(form: BuyForm, kind: BuyKind): BuyForm {
  if (kind === 'ewe') return { ...form, sex: 'F', breeder: false };
  return { ...form, sex: 'M', breeder: kind === 'ram', withLamb: false };
}

function back(text: string, from: string, step: (date: string, n: number) => string): string | null {
  return text.trim() === '' ? null : step(from, -Math.trunc(Number(text)));
}

export function purchaseOf(form: BuyForm): Purchase {
  return {
    date: form.date,
    source: form.source,
    notes: form.notes,
    price: form.price.trim() === '' ? 0 : Number(form.price),
    animal: {
      sex: form.sex,
      breed: form.breed,
      ear_tag: form.earTag,
      photo: form.photo,
      is_breeder: form.sex === 'M' && form.breeder,
      zone_id: form.zone,
      birth_date: back(form.ageMonths, form.date, addMonths),
      birth_date_estimated: true,
    },
    lambs: form.withLamb ? form.lambs.map((l) => ({ sex: l.sex, birth_date: back(l.ageDays, form.date, addDays) })) : [],
  };
}

function outside(text: string, max: number): boolean {
  if (text.trim() === '') return false;
  const n = Number(text);
  return !(n >= 0 && n <= max);
}

/** True when an age typed is outside the form's limits (0–240 months, 0–365 days). */
export function agesOutOfRange(form: BuyForm): boolean {
  return outside(form.ageMonths, 240) || (form.withLamb && form.lambs.some((l) => outside(l.ageDays, 365)));
}
