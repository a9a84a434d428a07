import { describe, expect, it } from 'vitest';
import { audit, count, expectRefused, rows, testFarm, TODAY, type TestFarm } from '../test/farm';
import { FarmRepository } from './repository';

const TOMORROW = '2025-06-16';

/** Two active ewes (S-0001, S-0002) and a ram (S-0003). */
async function flock(): Promise<TestFarm> {
  const farm = await testFarm();
  await farm.repo.addInitialAnimals({ sex: 'F', breed: 'Sardi', birth_date: '2020-01-01' }, 2);
  await farm.repo.addInitialAnimals({ sex: 'M', breed: 'Sardi', birth_date: '2020-01-01', is_breeder: true, ear_tag: 'A7' });
  return farm;
}

describe('refused operations write nothing', () => {
  const cases: [string, (repo: FarmRepository) => Promise<unknown>, string][] = [
    ['addInitialAnimals, sex f', (r) => r.addInitialAnimals({ sex: 'f' }), 'sex_required'],
    ['addInitialAnimals, birth tomorrow', (r) => r.addInitialAnimals({ sex: 'F', birth_date: TOMORROW }), 'future_date'],
    ['addInitialAnimals, count 0', (r) => r.addInitialAnimals({ sex: 'F' }, 0), 'bad_count'],
    ['addInitialAnimals, count 501', (r) => r.addInitialAnimals({ sex: 'F' }, 501), 'bad_count'],
    ['addInitialAnimals, count 2.5', (r) => r.addInitialAnimals({ sex: 'F' }, 2.5), 'bad_count'],
    ['addInitialAnimals, count NaN', (r) => r.addInitialAnimals({ sex: 'F' }, NaN), 'bad_count'],
    ['addInitialAnimals, tag for a group', (r) => r.addInitialAnimals({ sex: 'F', ear_tag: 'X1' }, 2), 'ear_tag_group'],
    ['addInitialAnimals, tag in use', (r) => r.addInitialAnimals({ sex: 'F', ear_tag: 'A7' }), 'ear_tag_taken'],
    ['updateAnimal, own sire', (r) => r.updateAnimal(3, { sex: 'M', sire_id: 3 }), 'self_parent'],
    ['updateAnimal, tag in use', (r) => r.updateAnimal(1, { sex: 'F', ear_tag: 'A7' }), 'ear_tag_taken'],
    ['setBreeder, missing', (r) => r.setBreeder(99, true), 'not_found'],
    ['setBreeder, female', (r) => r.setBreeder(1, true), 'sex_required'],
    ['addWeight, 0 kg', (r) => r.addWeight(1, TODAY, 0), 'bad_amount'],
    ['buyAnimal, no sex', (r) => r.buyAnimal({ animal: { sex: '' }, price: 1, date: TODAY }), 'sex_required'],
    ['buyAnimal, negative price', (r) => r.buyAnimal({ animal: { sex: 'F' }, price: -1, date: TODAY }), 'bad_amount'],
    ['buyAnimal, tomorrow', (r) => r.buyAnimal({ animal: { sex: 'F' }, price: 1, date: TOMORROW }), 'future_date'],
    ['buyAnimal, tag in use', (r) => r.buyAnimal({ animal: { sex: 'F', ear_tag: 'A7' }, price: 1, date: TODAY }), 'ear_tag_taken'],
    ['exitAnimal, tomorrow', (r) => r.exitAnimal({ id: 1, status: 'dead', date: TOMORROW }), 'future_date'],
    ['exitAnimal, negative price', (r) => r.exitAnimal({ id: 1, status: 'sold', date: TODAY, price: -5 }), 'bad_amount'],
    ['exitAnimal, price 1e308', (r) => r.exitAnimal({ id: 1, status: 'sold', date: TODAY, price: 1e308 }), 'bad_amount'],
    ['buyAnimal, price past 10^12', (r) => r.buyAnimal({ animal: { sex: 'F' }, price: 2e12, date: TODAY }), 'bad_amount'],
    ['sellAnimals, price 1e308', (r) => r.sellAnimals({ items: [{ id: 1, price: 1e308 }], date: TODAY }), 'bad_amount'],
    ['exitAnimal, missing', (r) => r.exitAnimal({ id: 99, status: 'dead', date: TODAY }), 'not_found'],
    ['sellAnimals, no items', (r) => r.sellAnimals({ items: [], date: TODAY }), 'animals_required'],
    ['sellAnimals, tomorrow', (r) => r.sellAnimals({ items: [{ id: 1, price: 1 }], date: TOMORROW }), 'future_date'],
    ['sellAnimals, bad price', (r) => r.sellAnimals({ items: [{ id: 1, price: 'abc' }], date: TODAY }), 'bad_amount'],
    [
      'sellAnimals, second missing',
      (r) => r.sellAnimals({ items: [{ id: 1, price: 100 }, { id: 99, price: 100 }, { id: 2, price: 100 }], date: TODAY }),
      'not_found',
    ],
  ];
  it.each(cases)('%s', async (_name, call, code) => {
    const farm = await flock();
    await expectRefused(farm, () => call(farm.repo), code);
  });

  it('refuses an animal that has already left', async () => {
    const farm = await flock();
    await farm.repo.exitAnimal({ id: 1, status: 'dead', date: TODAY });
    await expectRefused(farm, () => farm.repo.exitAnimal({ id: 1, status: 'sold', date: TODAY }), 'not_active');
    await expectRefused(farm, () => farm.repo.sellAnimals({ items: [{ id: 1, price: 9 }], date: TODAY }), 'not_active');
  });
});

describe('addInitialAnimals', () => {
  it('creates 500 animals with consecutive codes, one audit row after each', async () => {
    const { db, repo } = await testFarm();
    const ids = await repo.addInitialAnimals({ sex: 'F', ear_tag: '   ' }, 500);
    expect(ids).toHaveLength(500);
    const animals = rows(db, 'SELECT id, code, ear_tag, origin, entry_date FROM animals ORDER BY id');
    expect(animals[0]).toEqual({ id: ids[0], code: 'S-0001', ear_tag: null, origin: 'initial', entry_date: TODAY });
    expect(animals[499]!.code).toBe('S-0500');
    const log = audit(db);
    expect(log).toHaveLength(500);
    expect(log[7]).toEqual({ action: 'create', entity: 'animal', entity_id: ids[7], details: { code: 'S-0008', origin: 'initial' } });
  });

  it('uses up no code when the batch fails', async () => {
    const farm = await flock();
    await expect(farm.repo.addInitialAnimals({ sex: 'F', ear_tag: 'a7 ' })).resolves.toHaveLength(1); // other case: not equal
    await expect(farm.repo.addInitialAnimals({ sex: 'F', ear_tag: 'A7' })).rejects.toMatchObject({ code: 'ear_tag_taken' });
    expect(await farm.repo.nextCodes(1)).toEqual(['S-0005']);
  });
});

describe('updateAnimal and setBreeder', () => {
  it('stores the record, drops the breeder flag of a female and logs the photo as [image]', async () => {
    const { db, repo } = await flock();
    await repo.updateAnimal(3, { sex: 'F', name: ' Bella ', is_breeder: true, photo: 'data:image/png;base64,AAA' });
    expect(rows(db, 'SELECT name, sex, is_breeder, photo, code FROM animals WHERE id = 3')[0]).toEqual({
      name: 'Bella',
      sex: 'F',
      is_breeder: 0,
      photo: 'data:image/png;base64,AAA',
      code: 'S-0003',
    });
    expect(audit(db).at(-1)).toMatchObject({ action: 'update', entity_id: 3, details: { photo: '[image]', name: ' Bella ' } });
  });

  // A price the form sends back as stored stays so (an older copy or a sync file may hold
  // three decimals or binary noise); a changed one is stored to the cent.
  it.each([
    [1234.567, 1234.567, 1234.567],
    [0.125, 0.125, 0.125],
    [0.1 + 0.2, 0.1 + 0.2, 0.1 + 0.2],
    [null, null, null],
    [1234.567, 1234.5, 1234.5],
    [1234.567, 0.125, 0.13],
    [1234.567, 1234.5678, 1234.57],
    [null, 0.1 + 0.2, 0.3],
    [1234.567, null, null],
  ])('a price stored as %s, sent as %s, is stored as %s', async (stored, sent, kept) => {
    const { db, repo } = await flock();
    db.raw.run('UPDATE animals SET purchase_price = ? WHERE id = 1', [stored]);
    await repo.updateAnimal(1, { sex: 'F', purchase_price: sent, notes: 'vue' });
    expect(rows(db, 'SELECT notes, purchase_price FROM animals WHERE id = 1')).toEqual([{ notes: 'vue', purchase_price: kept }]);
  });

  it.each([
    [true, 'promote_ram', 1],
    [false, 'demote_ram', 0],
  ])('setBreeder %s writes %s', async (flag, action, stored) => {
    const { db, repo } = await flock();
    db.raw.run('UPDATE animals SET is_breeder = ? WHERE id = 3', [1 - stored]);
    await repo.setBreeder(3, flag);
    expect(rows(db, 'SELECT is_breeder FROM animals WHERE id = 3')[0]!.is_breeder).toBe(stored);
    expect(audit(db).at(-1)).toEqual({ action, entity: 'animal', entity_id: 3, details: null });
    // The toggle sent again with the same value writes nothing.
    const [before, audits] = [rows(db, 'SELECT * FROM animals WHERE id = 3'), audit(db).length];
    await repo.setBreeder(3, flag);
    expect(rows(db, 'SELECT * FROM animals WHERE id = 3')).toEqual(before);
    expect(audit(db)).toHaveLength(audits);
  });
});

describe('listAnimals, getAnimal, findByTag', () => {
  it('filters by status, zone and search, newest first, with parent labels', async () => {
    const { db, repo } = await flock();
    const zone = await repo.saveZone({ name: 'North' });
    await repo.moveAnimals([2], zone);
    await repo.recordBirth({ eweId: 1, sireId: 3, date: '2025-06-01', lambs: [{ sex: 'F', alive: true }] });
    await repo.exitAnimal({ id: 2, status: 'dead', date: TODAY });
    db.raw.run("UPDATE animals SET ear_tag = '  ' WHERE id = 1");

    const all = await repo.listAnimals({ status: 'all' });
    expect(all.map((a) => a.id)).toEqual([4, 3, 2, 1]);
    expect(all[0]).toMatchObject({ dam_code: 'S-0001', sire_code: '#A7', age_months: 0, category: 'lamb_f', photo: null });
    expect(all.find((a) => a.id === 1)).toMatchObject({ first_lambing: '2025-06-01', category: 'ewe' });
    expect((await repo.listAnimals({ status: 'active' })).map((a) => a.id)).toEqual([4, 3, 1]);
    expect((await repo.listAnimals({ zone: 'none' })).map((a) => a.id)).toEqual([4, 3, 1]);
    expect((await repo.listAnimals({ zone })).map((a) => [a.id, a.zone_name])).toEqual([[2, 'North']]);
    expect((await repo.listAnimals({ zone: 'all', search: ' a7 ' })).map((a) => a.id)).toEqual([3]);
    expect((await repo.listAnimals({ search: '0004' })).map((a) => a.id)).toEqual([4]);
  });

  it('gives the card with its purchase and newest sale, and null for a missing id', async () => {
    const { repo } = await testFarm();
    const bought = await repo.buyAnimal({ animal: { sex: 'F' }, price: 900, date: '2025-01-10', source: 'souk' });
    await repo.addWeight(bought.animalId, '2025-02-01', 40);
    await repo.addWeight(bought.animalId, '2025-01-15', 38);
    await repo.exitAnimal({ id: bought.animalId, status: 'sold', date: '2025-03-01', price: 1000 });
    await repo.reactivateAnimal(bought.animalId);
    await repo.exitAnimal({ id: bought.animalId, status: 'sold', date: '2025-05-01', price: 1100 });
    const card = await repo.getAnimal(bought.animalId);
    expect(card?.purchase).toMatchObject({ id: bought.purchaseId, source: 'souk', total_price: 900 });
    expect(card?.sale).toMatchObject({ date: '2025-05-01', price: 1100 });
    expect(card?.weights.map((w) => w.date)).toEqual(['2025-01-15', '2025-02-01']);
    expect(await repo.getAnimal(99)).toBeNull();
  });

  it('findByTag prefers an exact tag or code, then partial tags with active animals first', async () => {
    const { repo } = await testFarm();
    const [a] = await repo.addInitialAnimals({ sex: 'F', ear_tag: 'A7' });
    const [b] = await repo.addInitialAnimals({ sex: 'F', ear_tag: '170' });
    const [c] = await repo.addInitialAnimals({ sex: 'F', ear_tag: '77' });
    await repo.exitAnimal({ id: c!, status: 'dead', date: TODAY });
    expect(await repo.findByTag(' a7 ')).toEqual([{ id: a }]);
    expect(await repo.findByTag('s-0002')).toEqual([{ id: b }]);
    expect(await repo.findByTag('7')).toEqual([{ id: b }, { id: a }, { id: c }]);
    expect(await repo.findByTag('  ')).toEqual([]);
  });
});

describe('buyAnimal', () => {
  it('buys a ewe with two lambs at foot in one batch', async () => {
    const { db, repo } = await flock();
    const zone = await repo.saveZone({ name: 'Pen' });
    const result = await repo.buyAnimal({
      animal: { sex: 'F', breed: "D'man", zone_id: zone },
      price: 1500,
      date: '2025-06-10',
      lambs: [{ sex: 'M', birth_date: '2025-05-01' }, { sex: 'F' }],
    });
    expect(result).toEqual({ purchaseId: 1, animalId: 4, lambIds: [5, 6] });
    expect(rows(db, 'SELECT id, code, dam_id, purchase_id, purchase_price, breed, zone_id, birth_date_estimated, origin FROM animals WHERE id >= 4')).toEqual([
      { id: 4, code: 'S-0004', dam_id: null, purchase_id: 1, purchase_price: 1500, breed: "D'man", zone_id: zone, birth_date_estimated: 0, origin: 'purchased' },
      { id: 5, code: 'S-0005', dam_id: 4, purchase_id: 1, purchase_price: 0, breed: "D'man", zone_id: zone, birth_date_estimated: 1, origin: 'purchased' },
      { id: 6, code: 'S-0006', dam_id: 4, purchase_id: 1, purchase_price: 0, breed: "D'man", zone_id: zone, birth_date_estimated: 1, origin: 'purchased' },
    ]);
    expect(rows(db, 'SELECT category, amount, notes, source_type, source_id FROM expenses')).toEqual([
      { category: 'animals', amount: 1500, notes: 'S-0004 + 2', source_type: 'purchase', source_id: 1 },
    ]);
    expect(audit(db).at(-1)).toEqual({
      action: 'create',
      entity: 'purchase',
      entity_id: 1,
      details: { codes: ['S-0004', 'S-0005', 'S-0006'], price: 1500 },
    });
  });

  it('writes no expense at price 0', async () => {
    const { db, repo } = await testFarm();
    await repo.buyAnimal({ animal: { sex: 'M' }, price: 0, date: TODAY });
    expect(count(db, 'expenses')).toBe(0);
    expect(count(db, 'purchases')).toBe(1);
  });
});

describe('exitAnimal', () => {
  it.each([
    ['culled', 0, 0, 0],
    ['culled', 300, 1, 1],
    ['dead', 300, 0, 0],
    ['sold', undefined, 1, 0],
    ['sold', 800, 1, 1],
  ] as const)('%s at price %s writes %i sale and %i income', async (status, price, sales, incomes) => {
    const { db, repo } = await flock();
    await repo.exitAnimal({ id: 1, status, date: '2025-06-01', price, reason: ' old ' });
    expect(rows(db, 'SELECT status, status_date, status_reason FROM animals WHERE id = 1')[0]).toEqual({
      status,
      status_date: '2025-06-01',
      status_reason: 'old',
    });
    expect(count(db, 'sales')).toBe(sales);
    expect(rows(db, "SELECT amount, notes, source_type FROM incomes")).toEqual(
      incomes ? [{ amount: price, notes: 'S-0001', source_type: 'sale' }] : [],
    );
    expect(audit(db).at(-1)).toMatchObject({ action: status, entity: 'animal', entity_id: 1 });
  });

  // A weight typed with the exit is kept: on the sale when there is one, else as the animal's weight that day.
  it.each([
    ['culled', null, [], [{ date: '2025-06-01', kg: 42.5 }]],
    ['culled', 300, [{ weight: 42.5 }], []],
    ['sold', 800, [{ weight: 42.5 }], []],
  ] as const)('%s at price %s keeps the weight', async (status, price, sales, weights) => {
    const { db, repo } = await flock();
    await repo.exitAnimal({ id: 1, status, date: '2025-06-01', price, weight: 42.5 });
    expect(rows(db, 'SELECT weight FROM sales')).toEqual(sales);
    expect(rows(db, 'SELECT date, kg FROM weights WHERE animal_id = 1')).toEqual(weights);
  });

  it('refuses a weight of 0 that only a weight row would keep, and writes nothing', async () => {
    const { db, repo } = await flock();
    await expect(repo.exitAnimal({ id: 1, status: 'culled', date: '2025-06-01', price: null, weight: 0 })).rejects.toMatchObject({ code: 'bad_amount' });
    expect(rows(db, 'SELECT status FROM animals WHERE id = 1')).toEqual([{ status: 'active' }]);
    expect(count(db, 'weights')).toBe(0);
  });
});

describe('sellAnimals and reactivateAnimal', () => {
  it('sells several animals, each once, with an income per priced sale and an audit row per animal', async () => {
    const { db, repo } = await flock();
    await repo.sellAnimals({
      items: [{ id: 1, price: 1200, weight: '45' }, { id: 2, price: 0 }, { id: 1, price: 5 }],
      date: '2025-06-10',
      buyer: 'Ali',
    });
    expect(rows(db, 'SELECT animal_id, price, weight, buyer FROM sales ORDER BY id')).toEqual([
      { animal_id: 1, price: 1200, weight: 45, buyer: 'Ali' },
      { animal_id: 2, price: 0, weight: null, buyer: 'Ali' },
    ]);
    expect(rows(db, 'SELECT amount, notes, source_id FROM incomes')).toEqual([{ amount: 1200, notes: 'S-0001 · Ali', source_id: 1 }]);
    expect(audit(db).filter((r) => r.action === 'sold')).toEqual([
      { action: 'sold', entity: 'animal', entity_id: 1, details: { date: '2025-06-10', price: 1200, buyer: 'Ali' } },
      { action: 'sold', entity: 'animal', entity_id: 2, details: { date: '2025-06-10', price: 0, buyer: 'Ali' } },
    ]);
  });

  it('reads the sold animals in one query, and refuses at the first one missing or gone', async () => {
    const farm = await flock();
    const reads: string[] = [];
    const db = farm.db;
    const counted = new FarmRepository(
      { execute: db.execute.bind(db), batch: db.batch.bind(db), select: (sql, params) => (reads.push(sql), db.select(sql, params)) },
      { today: () => TODAY },
    );
    await counted.sellAnimals({ items: [{ id: 1, price: 10 }, { id: 2, price: 20 }, { id: 3, price: 30 }], date: TODAY });
    expect(reads).toHaveLength(1);
    expect(rows(db, 'SELECT notes FROM incomes ORDER BY id').map((r) => r.notes)).toEqual(['S-0001', 'S-0002', 'S-0003']);
    const more = await flock();
    await more.repo.exitAnimal({ id: 2, status: 'dead', date: TODAY });
    await expectRefused(more, () => more.repo.sellAnimals({ items: [{ id: 1, price: 1 }, { id: 2, price: 1 }, { id: 99, price: 1 }], date: TODAY }), 'not_active');
    await expectRefused(more, () => more.repo.sellAnimals({ items: [{ id: 1, price: 1 }, { id: 99, price: 1 }, { id: 2, price: 1 }], date: TODAY }), 'not_found');
  });

  it('reactivates a sold animal, deleting its sale and income', async () => {
    const { db, repo } = await flock();
    await repo.sellAnimals({ items: [{ id: 1, price: 700 }], date: '2025-06-10' });
    await expect(repo.deleteIncome(1)).rejects.toMatchObject({ code: 'linked_income' });
    await repo.reactivateAnimal(1);
    expect(count(db, 'sales') + count(db, 'incomes')).toBe(0);
    expect(rows(db, 'SELECT status, status_date, status_reason FROM animals WHERE id = 1')[0]).toEqual({
      status: 'active',
      status_date: null,
      status_reason: null,
    });
    expect(audit(db).at(-1)).toEqual({ action: 'reactivate', entity: 'animal', entity_id: 1, details: null });
  });
});

it('listDeaths lists dead animals of the period, newest first', async () => {
  const { repo } = await flock();
  await repo.exitAnimal({ id: 1, status: 'dead', date: '2025-03-01', reason: 'cold' });
  await repo.exitAnimal({ id: 2, status: 'dead', date: '2025-05-01' });
  await repo.exitAnimal({ id: 3, status: 'culled', date: '2025-05-01' });
  expect((await repo.listDeaths()).map((d) => d.id)).toEqual([2, 1]);
  expect(await repo.listDeaths({ from: '2025-02-01', to: '2025-03-01' })).toEqual([
    { id: 1, code: 'S-0001', sex: 'F', status_date: '2025-03-01', status_reason: 'cold' },
  ]);
});
