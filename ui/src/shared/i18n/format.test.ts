import { describe, expect, it } from 'vitest';
import { breedLabel, breedOptionLabel } from './brand';
import { formatDate, formatMoney, isolate, ltr } from './format';

const isolates = /[\u2066-\u2069]/g;
// The group separator of the French format, whichever space the engine uses.
const group = new Intl.NumberFormat('fr-FR').format(1000).replace(/\d/g, '');

describe('formatMoney', () => {
  it.each([
    [undefined, '0\u00a0DH'],
    [null, '0\u00a0DH'],
    [12, '12\u00a0DH'],
    [1234.567, `1${group}234,57\u00a0DH`],
    [-5.5, '-5,5\u00a0DH'],
  ])('%s gives %s', (amount, text) => {
    expect(formatMoney(amount, 'fr').replace(isolates, '')).toBe(text);
  });

  it('is one left-to-right isolate, the same in both languages', () => {
    const text = formatMoney(1234.567, 'ar');
    expect(text.startsWith('\u2066')).toBe(true);
    expect(text.endsWith('\u2069')).toBe(true);
    expect(text).toBe(formatMoney(1234.567, 'fr'));
  });
});

describe('isolates', () => {
  it.each([
    [ltr('#MA000000052'), '\u2066#MA000000052\u2069'],
    [ltr('2026-12'), '\u20662026-12\u2069'],
    [isolate('شعير'), '\u2068شعير\u2069'],
    [ltr(''), ''],
    [isolate(null), ''],
  ])('%j', (text, expected) => {
    expect(text).toBe(expected);
  });
});

describe('formatDate', () => {
  it.each([
    ['2024-03-07', '07/03/2024'],
    ['2024-03-07 10:15:00', '07/03/2024'],
    ['', '—'],
    [null, '—'],
    [undefined, '—'],
  ])('%s gives %s', (date, text) => {
    expect(formatDate(date)).toBe(text);
  });
});

describe('breed names', () => {
  it.each([
    ['Sardi', 'ar', 'الصردي', 'الصردي (Sardi)'],
    ['Sardi', 'fr', 'Sardi', 'Sardi'],
    ['Lacaune', 'ar', 'Lacaune', 'Lacaune'],
  ] as const)('%s in %s', (breed, lang, label, option) => {
    expect(breedLabel(breed, lang)).toBe(label);
    expect(breedOptionLabel(breed, lang)).toBe(option);
  });
});
