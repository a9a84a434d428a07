// Look-alike names fold by Unicode's own rules, as the host folds them (ICU's
// root rules), whatever the system's locale: this file runs again under a
// Turkish one, where a locale's lower case would turn "I" and "İ" otherwise.
import { expect, it } from 'vitest';
import { foldName } from './checks';

it.each([
  ['Été', 'été'],
  ['E\u0301te\u0301', 'été'],
  [' Orge\t\u00a0d’hiver ', 'orge d’hiver'],
  ['ΣΊΤΟΣ', 'σίτος'],
  ['IRMA', 'irma'],
  ['İrma', 'i\u0307rma'],
  ['Irmak ılık', 'irmak ılık'],
  ['زريبة  الشمال', 'زريبة الشمال'],
])('%j folds to %j', (name, folded) => {
  expect(foldName(name)).toBe(folded);
});

it('keeps the dotted capital I apart from a plain i, as the host does', () => {
  expect(foldName('İrma')).not.toBe(foldName('irma'));
  expect(foldName('IRMA')).toBe(foldName('irma'));
});
