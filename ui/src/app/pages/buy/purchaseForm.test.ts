import { describe, expect, it } from 'vitest';
import { fieldReader } from '../../../shared/formFields';
import { blankBuy, purchaseOf as purchaseOfForm, withKind, type BuyForm } from './purchaseForm';

const DAY = '2024-03-15';
const form = (changes: Partial<BuyForm> = {}): BuyForm => ({ ...blankBuy(DAY, 'Sardi'), price: '1500', ...changes });
const purchaseOf = (f: BuyForm) => purchaseOfForm(f, fieldReader(null), (key) => key);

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

  it('reads the price as the program writes it and marks only a breeding ram as breeder', () => {
    expect(purchaseOf(form({ price: '1 500,50' })).price).toBe(1500.5);
    expect(purchaseOf(form({ price: '0' })).price).toBe(0);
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
    [{ price: '' }, 'field_required', 'totalPrice'],
    [{ price: '1500,50,0' }, 'field_number', 'totalPrice'],
    [{ price: '-5' }, 'field_negative', 'totalPrice'],
    [{ date: '' }, 'field_required', 'date'],
    [{ date: '2024-02-30' }, 'field_date', 'date'],
    [{ ageMonths: '241' }, 'field_max', 'ageMonths'],
    [{ ageMonths: '-1' }, 'field_negative', 'ageMonths'],
    [{ ageMonths: '2.5' }, 'field_whole', 'ageMonths'],
    [{ withLamb: true, lambs: [{ sex: 'F' as const, ageDays: '366' }] }, 'field_max', 'lambAge 1'],
  ])('%j is refused: %s', (changes, code, field) => {
    expect(() => purchaseOf(form(changes))).toThrow(expect.objectContaining({ code, values: expect.objectContaining({ field }) }));
  });

  it('accepts the limits: 240 months, 365 days, and a lamb age left as typed when the box is unticked', () => {
    expect(purchaseOf(form({ ageMonths: '240' })).animal.birth_date).toBe('2004-03-15');
    expect(purchaseOf(form({ withLamb: false, lambs: [{ sex: 'F', ageDays: '366' }] })).lambs).toEqual([]);
  });
});
