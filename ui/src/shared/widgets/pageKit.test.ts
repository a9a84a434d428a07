import { describe, expect, it } from 'vitest';
import { translator } from '../i18n/translator';
import { ageText } from './ageText';
import { expenseNoteText, prefixedLabel } from './labels';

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

describe('expenseNoteText', () => {
  // A linked note's name is isolated: "تبن × 20 sacs" on a French line would read "20 × تبن sacs".
  it.each([
    ['fr', 'feed', 'تبن × 20 sack · السوق', '\u2068تبن\u2069 × 20 sacs · السوق'],
    ['ar', 'feed', 'Orge × 40 kg', '\u2068Orge\u2069 × 40 كلغ'],
    ['fr', 'feed', 'Luzerne × 1,5 bale', '\u2068Luzerne\u2069 × 1,5 botte'],
    ['fr', 'treatment', 'لقاح التسمم × 12', '\u2068لقاح التسمم\u2069 × 12'],
    ['ar', 'treatment', 'Enterotoxemie × 3', '\u2068Enterotoxemie\u2069 × 3'],
    // The farmer's own notes, and a linked one of another shape, as written.
    ['fr', null, 'تبن × 20 sack', 'تبن × 20 sack'],
    ['fr', 'treatment', 'Vaccin', 'Vaccin'],
    ['fr', null, null, ''],
  ] as const)('%s, %s: %j reads %j', (lang, source, note, shown) => {
    expect(expenseNoteText(translator(lang), lang, { source_type: source, notes: note })).toBe(shown);
  });
});
