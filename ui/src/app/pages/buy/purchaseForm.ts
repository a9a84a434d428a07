// The buying form's values and the purchase they make: ages typed in months
// (the animal) and days (its lambs) become estimated birth dates counted
// back from the purchase day.
import type { Purchase } from '../../../data/animals';
import { addDays, addMonths, today } from '../../../data/dates';
import type { FieldReader } from '../../../shared/formFields';
import type { T } from '../../../shared/i18n/translator';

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

function back(n: number | null, from: string, step: (date: string, n: number) => string): string | null {
  return n === null ? null : step(from, -n);
}

/** The purchase of a filled form; a field that cannot be read is refused through `read`. */
export function purchaseOf(form: BuyForm, read: FieldReader, t: T): Purchase {
  const date = read.date(form.date, { name: 'date', label: t('date'), latest: today() })!;
  const price = read.money(form.price, { name: 'price', label: t('totalPrice'), required: true });
  const months = read.whole(form.ageMonths, { name: 'ageMonths', label: t('ageMonths'), max: 240 });
  const lambs = form.withLamb
    ? form.lambs.map((l, i) => ({
        sex: l.sex,
        birth_date: back(read.whole(l.ageDays, { name: `lambAge-${i}`, label: `${t('lambAge')} ${i + 1}`, max: 365 }), date, addDays),
      }))
    : [];
  return {
    date,
    source: form.source,
    notes: form.notes,
    price,
    animal: {
      sex: form.sex,
      breed: form.breed,
      ear_tag: form.earTag,
      photo: form.photo,
      is_breeder: form.sex === 'M' && form.breeder,
      zone_id: form.zone,
      birth_date: back(months, date, addMonths),
      birth_date_estimated: true,
    },
    lambs,
  };
}
