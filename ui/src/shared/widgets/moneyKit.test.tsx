// @vitest-environment happy-dom
import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { I18nContext } from '../i18n/I18nContext';
import { translator } from '../i18n/translator';
import { CategoryTable, groupCategories } from './CategoryTable';
import { axisText, axisTicks, chartLayout } from './FarmChart';
import { centsText, editText, formatQty, readDecimal, unitLabel } from './qty';

const fr = translator('fr');
const ar = translator('ar');
// Drops the left-to-right isolate and writes narrow spaces as plain ones.
const bare = (text: string) => text.replace(/[\u2066-\u2069]/g, '').replace(/[\u202f\u00a0]/g, ' ');

describe('formatQty', () => {
  it.each([
    [0, '0'],
    [2.5, '2,5'],
    [12, '12'],
    [1.005, '1,01'],
    [1234.567, '1 234,57'],
    [-12, '-12'],
    [-0.001, '0'],
    [Number.NaN, '0'],
    [null, '0'],
  ])('%s reads %s', (qty, text) => {
    expect(bare(formatQty(qty))).toBe(text);
  });
});

describe('formatQty with its unit', () => {
  it.each([
    [7, fr('u_bale'), '\u20667\u2069\u00a0\u2068botte\u2069'],
    [2.5, ar('u_sack'), `\u20662,5\u2069\u00a0\u2068${ar('u_sack')}\u2069`],
    [3, '', '\u20663\u2069'],
  ])('%s %s never breaks from its unit', (qty, unit, text) => {
    expect(formatQty(qty, unit)).toBe(text);
  });
});

describe('readDecimal', () => {
  it.each([
    ['2,5', 2.5],
    ['2.5', 2.5],
    [' 7 ', 7],
    ['0', 0],
    ['-3', -3],
    // Only the first comma is a decimal point: the rest cannot be read.
    ['1,2,3', Number.NaN],
    ['', Number.NaN],
    ['  ', Number.NaN],
    ['abc', Number.NaN],
    [null, Number.NaN],
  ])('%j is %s', (text, value) => {
    expect(readDecimal(text)).toBe(value);
  });
});

describe('editText', () => {
  // A stored figure put back into an edit field whole: what the farmer did not touch is not rounded.
  it.each([
    [450.5, '450,5'],
    [1.5, '1,5'],
    [3.538, '3,538'],
    [0.125, '0,125'],
    [3.538061778061092, '3,53806177806109'],
    [0.30000000000000004, '0,3'],
    [1500, '1500'],
    [1234567.891, '1234567,891'],
    [0.0000001, '0,0000001'],
    [-0, '0'],
    [null, ''],
    [Number.NaN, ''],
  ])('%s is %j', (value, text) => {
    expect(editText(value)).toBe(text);
    if (text) expect(readDecimal(text)).toBe(Number(value!.toPrecision(15)));
  });
});

describe('centsText', () => {
  // A hint beside a price field: rounded to the cent as the card shows it.
  it.each([
    [3.538061778061092, '3,54'],
    [0.30000000000000004, '0,3'],
    [1500, '1500'],
    [null, ''],
  ])('%s is %j', (value, text) => {
    expect(centsText(value)).toBe(text);
  });
});

describe('unitLabel', () => {
  it.each([
    ['sack', 'sac', 'شكارة'],
    ['kg', 'kg', ar('u_kg')],
    ['seau', 'seau', 'seau'],
  ])('%s', (unit, french, arabic) => {
    expect(unitLabel(fr, unit)).toBe(french);
    expect(unitLabel(ar, unit)).toBe(arabic);
  });
});

describe('chart axis figures', () => {
  // Gridlines stand on round values, and a short figure keeps every digit.
  it.each([
    [1_240_658, false, [0, 500_000, 1_000_000, 1_500_000], ['0', '500 000', '1 M', '1,5 M']],
    [1_050_000, false, [0, 500_000, 1_000_000, 1_500_000], ['0', '500 000', '1 M', '1,5 M']],
    [45_000, false, [0, 20_000, 40_000, 60_000], ['0', '20 000', '40 000', '60 000']],
    [1.2e12, false, [0, 5e11, 1e12, 1.5e12], ['0', '500 Md', '1 000 Md', '1 500 Md']],
    [3, true, [0, 1, 2, 3], ['0', '1', '2', '3']],
    [1, true, [0, 1], ['0', '1']],
    [0.3, false, [0, 0.1, 0.2, 0.3], ['0', '0,1', '0,2', '0,3']],
  ])('a top of %d', (top, whole, ticks, labels) => {
    expect(axisTicks(top, 0, whole)).toEqual(ticks);
    expect(ticks.map((tick) => bare(axisText(tick, fr)))).toEqual(labels);
  });

  it('leaves an empty chart and one below 0 to the chart', () => {
    expect(axisTicks(0)).toBeUndefined();
    expect(axisTicks(100, -5)).toBeUndefined();
  });

  it.each([
    [1_050_000, '1,05 M'],
    [1_240_658, '1,240658 M'],
    [2_500_000_000, '2,5 Md'],
    [999_999, '999 999'],
  ])('writes %d as %j, never rounded', (value, text) => {
    expect(bare(axisText(value, fr))).toBe(text);
  });
});

describe('chartLayout', () => {
  const months = [{ m: '2025-01' }, { m: '2025-02' }, { m: '2025-03' }];
  it('in Arabic gives the newest first and the Y axis on the right', () => {
    const layout = chartLayout(months, 'ar');
    expect(layout.rows.map((r) => r.m)).toEqual(['2025-03', '2025-02', '2025-01']);
    expect(layout.yAxis).toBe('right');
    expect(months[0]!.m).toBe('2025-01');
  });
  it('in French keeps the oldest first and the Y axis on the left', () => {
    const layout = chartLayout(months, 'fr');
    expect(layout.rows.map((r) => r.m)).toEqual(['2025-01', '2025-02', '2025-03']);
    expect(layout.yAxis).toBe('left');
  });
});

const fixture = [
  { category: 'feed', total: 300, all_time: 900 },
  { category: 'animals', total: 1000, all_time: 5000 },
  { category: 'fodder_x', total: 20, all_time: 20 },
  { category: 'health', total: 0, all_time: 150 },
  { category: 'building', total: 0, all_time: 2000 },
];

describe('groupCategories', () => {
  it('puts capital first, keeps the given order, and sums both columns', () => {
    expect(groupCategories(fixture)).toEqual([
      { group: 'capital', total: 1000, all_time: 7000, rows: [fixture[1], fixture[4]] },
      { group: 'operating', total: 320, all_time: 1070, rows: [fixture[0], fixture[2], fixture[3]] },
    ]);
  });
  it('leaves out a group without a category', () => {
    expect(groupCategories([fixture[0]!]).map((g) => g.group)).toEqual(['operating']);
    expect(groupCategories([])).toEqual([]);
  });
});

describe('CategoryTable', () => {
  it('shows group rows, dictionary texts, and an unknown category as stored', () => {
    render(
      <I18nContext.Provider value={{ lang: 'fr', t: fr }}>
        <CategoryTable rows={fixture} columns={['Cette année', 'Total']} />
      </I18nContext.Provider>,
    );
    const rows = screen.getAllByRole('row').map((r) => bare(r.textContent ?? ''));
    expect(rows).toEqual([
      'Cette annéeTotal',
      'Capital1 000 DH7 000 DH',
      "Achat d'animaux1 000 DH5 000 DH",
      'Bâtiment / bergerie0 DH2 000 DH',
      'Charges320 DH1 070 DH',
      'Aliments300 DH900 DH',
      'fodder_x20 DH20 DH',
      'Vaccins & médicaments0 DH150 DH',
    ]);
  });
});
