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

  it('in Arabic uses its own word for years and the dictionary word for months', () => {
    expect(ageText(30, ar, 'ar')).toBe(`2 سنين 6 ${ar('months')}`);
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
