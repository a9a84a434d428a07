// Build values: the brand word, the default farm name, and the Arabic names
// of the default breeds.
import type { Lang } from './messages';

/** The brand that this build sets; null would mean a build without one. */
const buildBrand: string | null = 'Harvel';

export const brandName: string = buildBrand ?? 'MORVA';

/** Empty when the build sets a brand. */
export const defaultFarmName: string = buildBrand === null ? 'MORVA' : '';

export const breedNamesAr: Readonly<Record<string, string>> = {
  Sardi: 'الصردي',
  "D'man": 'الدمان',
  Timahdite: 'التمحضيت',
  'Beni Guil': 'بني ݣيل',
  Boujaâd: 'البوجعدية',
  'Ouled Djellal': 'أولاد جلال',
  Croisée: 'هجينة (خليط)',
};

function arabicName(breed: string): string | undefined {
  return Object.prototype.hasOwnProperty.call(breedNamesAr, breed) ? breedNamesAr[breed] : undefined;
}

/** A breed as tables show it: its Arabic name in Arabic when it has one. */
export function breedLabel(breed: string, lang: Lang): string {
  return (lang === 'ar' && arabicName(breed)) || breed;
}

/** A breed as the breed select shows it: in Arabic, the Arabic name and the stored one in brackets. */
export function breedOptionLabel(breed: string, lang: Lang): string {
  const name = lang === 'ar' ? arabicName(breed) : undefined;
  return name ? `${name} (${breed})` : breed;
}
