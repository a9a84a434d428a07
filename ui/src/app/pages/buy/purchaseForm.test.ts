import { describe, expect, it } from 'vitest';
import { agesOutOfRange, blankBuy, purchaseOf, withKind, type BuyForm } from './purchaseForm';

const DAY = '2024-03-15';
const form = (changes: Partial<BuyForm> = {}): BuyForm => ({ ...blankBuy(DAY), ...changes });

describe('the purchase a buying form makes', () => {
  it('counts the ages back from the purchase day: 24 months and 15 days across a leap February', () => {
    const p = purchaseOf(form({ withLamb: true }));
    expect(p.animal.birth_date).toBe('2022-03-15');
    expect(p.animal.birth_date_estimated).toBe(true);
    expect(p.lambs).toEqual([{ sex: 'F', birth_date: '2024-02-29' }]);
  });

  it.each([
    ['2024-03-31', '1', '2024-02-29'],
    ['2023-03-31', '1', '2023-02-28'],
    ['2024-03-15', '0', '2024-03-15'],
    ['2024-03-15', '240', '2004-03-15'],
    ['2024-03-15', '', null],
  ])('bought on %s at %s months: born %s', (date, ageMonths, birth) => {
    expect(purchaseOf(form({ date, ageMonths })).animal.birth_date).toBe(birth);
  });

  it('sends the lambs only while the box is ticked, and an empty lamb age as no birth date', () => {
    const lambs = [
      { sex: 'F' as const, ageDays: '15' },
      { sex: 'M' as const, ageDays: '' },
    ];
    expect(purchaseOf(form({ lambs })).lambs).toEqual([]);
    expect(purchaseOf(form({ lambs, withLamb: true })).lambs).toEqual([
      { sex: 'F', birth_date: '2024-02-29' },
      { sex: 'M', birth_date: null },
    ]);
  });

  it('reads an empty price as 0 and marks only a breeding ram as breeder', () => {
    expect(purchaseOf(form()).price).toBe(0);
    expect(purchaseOf(withKind(form(), 'ram')).animal).toMatchObject({ sex: 'M', is_breeder: true });
    expect(purchaseOf(withKind(form(), 'hawli')).animal).toMatchObject({ sex: 'M', is_breeder: false });
  });

  it('a male unticks the lambs, keeping their rows for a ewe chosen again', () => {
    const lambs = [{ sex: 'M' as const, ageDays: '9' }];
    const ram = withKind(form({ withLamb: true, lambs }), 'ram');
    expect(ram.withLamb).toBe(false);
    expect(purchaseOf(ram).lambs).toEqual([]);
    expect(withKind(ram, 'ewe')).toMatchObject({ sex: 'F', withLamb: false, lambs });
  });

  it.each([
    [{ ageMonths: '241' }, true],
    [{ ageMonths: '-1' }, true],
    [{ ageMonths: '240' }, false],
    [{ withLamb: true, lambs: [{ sex: 'F' as const, ageDays: '366' }] }, true],
    [{ withLamb: false, lambs: [{ sex: 'F' as const, ageDays: '366' }] }, false],
  ])('ages %j are out of range: %s', (changes, out) => {
    expect(agesOutOfRange(form(changes))).toBe(out);
  });
});
