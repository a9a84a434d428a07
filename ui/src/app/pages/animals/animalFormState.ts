// The animal form's values: blank and edit values, the count, the age mode's
// date arithmetic and the limits checked before anything is sent.
import type { AnimalCard } from '../../../data/animals';
import { addMonths, ageInMonths } from '../../../data/dates';
import { DomainError } from '../../../data/domainError';
import type { AnimalInput } from '../../../data/repository';

export const MAX_AGE_MONTHS = 240;
export const MAX_COUNT = 500;

export function blankAnimal(today: string): AnimalInput {
  return { sex: 'F', breed: 'Sardi', birth_date: addMonths(today, -24), birth_date_estimated: true, zone_id: null };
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

/** The group size typed: at least 1; empty, unreadable, zero or negative count as 1. */
export function countOf(text: string): number {
  const n = Number(text);
  return text.trim() !== '' && Number.isFinite(n) && n > 1 ? n : 1;
}

/** The estimated birth date of an age in months typed on `today`; null when empty. */
export function birthFromAge(text: string, today: string): string | null {
  if (text.trim() === '') return null;
  return addMonths(today, -Math.trunc(Number(text)));
}

/** The whole months shown in age mode. */
export function ageField(birth: string | null | undefined, today: string): string {
  const months = ageInMonths(birth, today);
  return months === null ? '' : String(months);
}

function negative(value: unknown): boolean {
  return value != null && value !== '' && !(Number(value) >= 0);
}

/** The form's own limits; the repository checks the rest. */
export function checkLimits(form: AnimalInput, count: number, ageText: string | null): void {
  if (!Number.isInteger(count) || count < 1 || count > MAX_COUNT) throw new DomainError('bad_count');
  if (ageText !== null && ageText.trim() !== '') {
    const age = Number(ageText);
    if (!(age >= 0 && age <= MAX_AGE_MONTHS)) throw new DomainError('bad_count');
  }
  if (negative(form.purchase_price) || negative(form.birth_weight)) throw new DomainError('bad_amount');
}
