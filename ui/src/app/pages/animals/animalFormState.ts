// The animal form's values: blank and edit values, the count, the age mode's
// date arithmetic and the limits checked before anything is sent.
import type { AnimalCard } from '../../../data/animals';
import { addMonths, ageInMonths } from '../../../data/dates';
import type { AnimalInput } from '../../../data/repository';
import type { FieldReader } from '../../../shared/formFields';
import type { T } from '../../../shared/i18n/translator';
import { editText, readDecimal } from '../../../shared/widgets/qty';

export const MAX_AGE_MONTHS = 240;
export const MAX_COUNT = 500;

export function blankAnimal(today: string, breed: string | null): AnimalInput {
  return { sex: 'F', breed, birth_date: addMonths(today, -24), birth_date_estimated: true, zone_id: null };
}

/** The edited values of a full `getAnimal` row, photo included. */
export function editValues(animal: AnimalCard['animal']): AnimalInput {
  return {
    ear_tag: animal.ear_tag,
    name: animal.name,
    sex: animal.sex,
    breed: animal.breed,
    birth_date: animal.birth_date,
    birth_date_estimated: !!animal.birth_date_estimated,
    dam_id: animal.dam_id,
    sire_id: animal.sire_id,
    is_breeder: !!animal.is_breeder,
    purchase_price: animal.purchase_price,
    birth_weight: animal.birth_weight,
    photo: animal.photo,
    notes: animal.notes,
  };
}

/** The group size shown while typing: a whole number above 1, else 1 (the save reads it strictly). */
export function countOf(text: string): number {
  const n = readDecimal(text);
  return Number.isInteger(n) && n > 1 ? n : 1;
}

/** The whole months shown in age mode. */
export function ageField(birth: string | null | undefined, today: string): string {
  const months = ageInMonths(birth, today);
  return months === null ? '' : String(months);
}

/** A stored figure as the form shows it (whole, with the decimal comma), or the text as typed. */
export function fieldText(value: unknown): string {
  if (value == null) return '';
  return typeof value === 'number' ? editText(value) : String(value);
}

/** A figure the form still holds as it was stored (typing turns it into text). */
function untouched(value: unknown): number | null {
  return typeof value === 'number' ? value : null;
}

/**
 * The record and count a filled form sends: the group size (empty is one
 * animal), the age in months or the birth date, the price and the weight,
 * each refused through `read` when it cannot be stored as typed. `ageText`
 * is an age the farmer typed; null in date mode, and while the age shown is
 * as the form filled it, so that an untouched age keeps the form's date (an
 * estimated date stored mid-month is not moved to today's day of the month).
 */
export function readAnimalForm(
  form: AnimalInput,
  fields: { countText: string | null; ageText: string | null; today: string },
  read: FieldReader,
  t: T,
): { animal: AnimalInput; count: number } {
  const { countText, ageText, today } = fields;
  const count = countText === null ? 1 : (read.whole(countText, { name: 'count', label: t('count'), min: 1, max: MAX_COUNT }) ?? 1);
  let birth: string | null;
  if (ageText !== null) {
    const months = read.whole(ageText, { name: 'age', label: t('ageMonths'), max: MAX_AGE_MONTHS });
    birth = months === null ? null : addMonths(today, -months);
  } else {
    birth = read.date(form.birth_date, { name: 'birthDate', label: t('birthDate'), required: false, latest: today });
  }
  const animal: AnimalInput = {
    ...form,
    birth_date: birth,
    birth_date_estimated: ageText !== null ? true : form.birth_date_estimated,
    purchase_price: read.money(fieldText(form.purchase_price), { name: 'purchasePrice', label: t('purchasePrice'), stored: untouched(form.purchase_price) }),
    birth_weight: read.decimal(fieldText(form.birth_weight), { name: 'birthWeight', label: t('birthWeight'), stored: untouched(form.birth_weight) }),
  };
  return { animal, count };
}
