import { describe, expect, it } from 'vitest';
import { audit, count, expectRefused, testFarm, TODAY } from '../test/farm';

describe('expenses and incomes', () => {
  it.each([
    ['expense of 0', { date: TODAY, category: 'feed', amount: 0 }, 'bad_amount'],
    ['expense of 1e300', { date: TODAY, category: 'feed', amount: 1e300 }, 'bad_amount'],
    ['expense just past 10^12', { date: TODAY, category: 'feed', amount: 1e12 + 1 }, 'bad_amount'],
    ['expense without category', { date: TODAY, category: '  ', amount: 10 }, 'category_required'],
    ['expense tomorrow', { date: '2025-06-16', category: 'feed', amount: 10 }, 'future_date'],
  ])('refuses an %s', async (_name, expense, code) => {
    const farm = await testFarm();
    await expectRefused(farm, () => farm.repo.addExpense(expense), code);
  });

  it.each([
    ['income of -1', { date: TODAY, category: 'wool', amount: -1 }, 'bad_amount'],
    ['income of 1e308', { date: TODAY, category: 'wool', amount: '1e308' }, 'bad_amount'],
    ['income tomorrow', { date: '2025-06-16', category: 'wool', amount: 10 }, 'future_date'],
  ])('refuses an %s', async (_name, income, code) => {
    const farm = await testFarm();
    await expectRefused(farm, () => farm.repo.addIncome(income), code);
  });

  it('takes an amount of 10^12 exactly', async () => {
    const { repo } = await testFarm();
    await repo.addExpense({ date: TODAY, category: 'feed', amount: 1e12 });
    expect((await repo.listExpenses()).map((e) => e.amount)).toEqual([1e12]);
  });

  it('keeps the receipt out of the log and out of the list', async () => {
    const { db, repo } = await testFarm();
    const id = await repo.addExpense({ date: '2025-06-01', category: 'equipment', amount: 300, notes: ' drill ', receipt: 'data:image/png;base64,AA' });
    await repo.addExpense({ date: '2025-06-02', category: 'water', amount: 20 });
    expect(audit(db)[0]).toEqual({
      action: 'create',
      entity: 'expense',
      entity_id: id,
      details: { date: '2025-06-01', category: 'equipment', amount: 300, notes: ' drill ', receipt: '[image]' },
    });
    expect(audit(db)[1]!.details).toMatchObject({ receipt: null });
    expect(await repo.listExpenses()).toEqual([
      { id: 2, date: '2025-06-02', category: 'water', amount: 20, notes: null, has_receipt: 0, source_type: null },
      { id, date: '2025-06-01', category: 'equipment', amount: 300, notes: 'drill', has_receipt: 1, source_type: null },
    ]);
    expect(await repo.getReceipt(id)).toBe('data:image/png;base64,AA');
    expect(await repo.getReceipt(2)).toBeNull();
    expect((await repo.listExpenses({ from: '2025-06-02' })).map((e) => e.id)).toEqual([2]);
  });

  it('deletes a hand-entered row with its audit row; a missing row writes nothing', async () => {
    const farm = await testFarm();
    const { db, repo } = farm;
    const income = await repo.addIncome({ date: TODAY, category: 'milk', amount: 50 });
    await repo.deleteIncome(income);
    expect(count(db, 'incomes')).toBe(0);
    expect(audit(db).at(-1)).toEqual({ action: 'delete', entity: 'income', entity_id: income, details: null });
    const before = count(db, 'audit_log');
    await repo.deleteIncome(99);
    await repo.deleteExpense(99);
    expect(count(db, 'audit_log')).toBe(before);
  });

  it('keeps a feed purchase expense until its type is deleted', async () => {
    const farm = await testFarm();
    const type = await farm.repo.saveFeedType({ name: 'Barley' });
    await farm.repo.buyFeed({ type_id: type, qty: 10, total: 100, date: TODAY });
    await expectRefused(farm, () => farm.repo.deleteExpense(1), 'linked_expense');
    await farm.repo.deleteFeedType(type);
    await farm.repo.deleteExpense(1);
    expect(count(farm.db, 'expenses')).toBe(0);
  });
});

describe('listSales and byBreed', () => {
  it('sums the trade of a month per breed', async () => {
    const { repo } = await testFarm();
    await repo.addInitialAnimals({ sex: 'F', breed: 'Sardi' }, 3);
    await repo.addInitialAnimals({ sex: 'F', breed: "D'man" });
    await repo.addInitialAnimals({ sex: 'M' });
    await repo.buyAnimal({ animal: { sex: 'F', breed: 'Sardi' }, price: 800, date: '2025-05-10', lambs: [{ sex: 'M' }] });
    await repo.sellAnimals({ items: [{ id: 1, price: 1200 }], date: '2025-05-20' });
    await repo.exitAnimal({ id: 2, status: 'dead', date: '2025-05-21' });
    await repo.exitAnimal({ id: 3, status: 'sold', date: '2025-04-30', price: 999 });
    const may = { from: '2025-05-01', to: '2025-05-31' };
    const breeds = await repo.byBreed(may);
    // Sardi leads on sales; the two others tie, in no fixed order.
    expect(breeds[0]).toEqual({ breed: 'Sardi', active: 2, sold: 1, dead: 1, sales: 1200, bought: 2, purchases: 800 });
    expect(breeds.slice(1)).toEqual(
      expect.arrayContaining([
        { breed: "D'man", active: 1, sold: 0, dead: 0, sales: 0, bought: 0, purchases: 0 },
        { breed: null, active: 1, sold: 0, dead: 0, sales: 0, bought: 0, purchases: 0 },
      ]),
    );
    expect(await repo.listSales(may)).toEqual([
      { id: 1, animal_id: 1, code: 'S-0001', sex: 'F', date: '2025-05-20', buyer: null, weight: null, price: 1200, purchase_price: null },
    ]);
    expect((await repo.listSales()).map((s) => s.date)).toEqual(['2025-05-20', '2025-04-30']);
  });

  it.each([
    ['died in the month', '2025-05-21', 1],
    ['died before the month', '2025-04-30', 0],
    ['died on an unknown date', null, 0],
  ])('counts a dead Sardi that %s (%s) as %i', async (_name, statusDate, dead) => {
    const { db, repo } = await testFarm();
    await repo.addInitialAnimals({ sex: 'F', breed: 'Sardi' });
    db.raw.run("UPDATE animals SET status = 'dead', status_date = ?", [statusDate]);
    expect(await repo.byBreed({ from: '2025-05-01', to: '2025-05-31' })).toEqual([
      { breed: 'Sardi', active: 0, sold: 0, dead, sales: 0, bought: 0, purchases: 0 },
    ]);
  });
});
