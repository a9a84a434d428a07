import { describe, expect, it } from 'vitest';
import { translator } from '../i18n/translator';
import { ageText } from './ageText';
import { prefixedLabel } from './labels';

const fr = translator('fr');
const ar = translator('ar');

describe('ageText', () => {
  it.each([
    [null, '—'],
    [undefined, '—'],
    [0, '< 1 mois'],
    [1, '1 mois'],
    [23, '23 mois'],
    [24, '2 ans'],
    [30, '2 ans 6 mois'],
    [121, '10 ans 1 mois'],
  ])('in French, %s months read as %s', (months, text) => {
    expect(ageText(months, fr, 'fr')).toBe(text);
  });

  it.each([
    [3, '3 شهور'],
    [20, '20 شهر'],
    [24, 'سنتين'],
    [38, '3 سنين شهرين'],
    [61, '5 سنين شهر واحد'],
  ])('in Arabic, %s months read in the count forms of the language: %s', (months, text) => {
    expect(ageText(months, ar, 'ar')).toBe(text);
  });
});

describe('prefixedLabel', () => {
  it.each([
    ['c_', 'ewe', 'Brebis'],
    ['s_', 'culled', 'Réformé'],
    ['o_', 'purchased', 'Acheté'],
    ['v_', 'keep', '👍 À garder'],
    // A code the dictionary does not know (from another copy of the farm) shows as stored.
    ['c_', 'goat', 'goat'],
    ['s_', '<b>lost</b>', '<b>lost</b>'],
    ['o_', null, '—'],
    ['o_', '', '—'],
  ])('%s%s gives %s', (prefix, code, text) => {
    expect(prefixedLabel(fr, prefix, code)).toBe(text);
  });
});
