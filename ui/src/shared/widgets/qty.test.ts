import { describe, expect, it } from 'vitest';
import { translator } from '../i18n/translator';
import { feedDaysLeft, feedNoteText, formatQty, formatQtyOf } from './qty';

describe('a quantity and its unit', () => {
  // French: singular below 2; Arabic: the plural for 2 to 10, the singular from 11 and for decimals.
  it.each([
    ['fr', 40, 'bale', 'bottes'],
    ['fr', 12, 'sack', 'sacs'],
    ['fr', 12.5, 'sack', 'sacs'],
    ['fr', 1, 'sack', 'sac'],
    ['fr', 1.5, 'sack', 'sac'],
    ['fr', 0, 'sack', 'sac'],
    ['fr', -10, 'sack', 'sacs'],
    ['fr', 2, 'unit', 'unités'],
    ['fr', 40, 'kg', 'kg'],
    ['fr', 3, 'bidon', 'bidon'],
    ['ar', 1, 'sack', 'شكارة'],
    ['ar', 2, 'sack', 'شكاير'],
    ['ar', 10, 'bale', 'بالات'],
    ['ar', 11, 'sack', 'شكارة'],
    ['ar', 2.5, 'sack', 'شكارة'],
    ['ar', 5, 'unit', 'وحدات'],
    ['ar', 40, 'kg', 'كلغ'],
  ] as const)('%s %d %s: %s', (lang, qty, unit, word) => {
    expect(formatQtyOf(translator(lang), lang, qty, unit)).toBe(formatQty(qty, word));
  });
});

describe('the days a feed lasts', () => {
  it.each([
    [10, 5, 5],
    [0.5, 0, 0],
    [0, 0, null],
    [-10, -5, null],
    [5, null, null],
  ])('a stock of %d with %j days left shows %j', (stock, days_left, shown) => {
    expect(feedDaysLeft({ stock, days_left })).toBe(shown);
  });
});

describe('a feed purchase note', () => {
  // The record keeps the unit as stored; the page words it in its language.
  it.each([
    ['fr', 'Paille × 10 sack · Coop', 'Paille × 10 sacs · Coop'],
    ['ar', 'تبن × 10 sack', 'تبن × 10 شكاير'],
    ['fr', 'Luzerne × 1,5 bale', 'Luzerne × 1,5 botte'],
    ['ar', 'فصة × 12 bale · السوق', 'فصة × 12 بالة · السوق'],
    ['fr', 'Orge × 40 kg', 'Orge × 40 kg'],
    ['ar', 'Orge × 40 kg', 'Orge × 40 كلغ'],
    // Written in a language's words, by hand, or in the farmer's own unit: as written.
    ['fr', 'تبن × 10 شكارة', 'تبن × 10 شكارة'],
    ['fr', 'Orge × 3 bidon', 'Orge × 3 bidon'],
    ['fr', 'sack of barley', 'sack of barley'],
    ['fr', null, ''],
  ] as const)('%s %j reads %j', (lang, note, shown) => {
    expect(feedNoteText(translator(lang), lang, note)).toBe(shown);
  });
});
