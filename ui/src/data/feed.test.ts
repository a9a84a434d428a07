import { describe, expect, it } from 'vitest';
import { audit, count, expectRefused, rows, testFarm, TODAY, type TestFarm } from '../test/farm';
import { FarmRepository } from './repository';

/** A type "Hay" (id 1) with `stock` kg, rated `rate` kg a day (or a week) booked up to `until`. */
async function hay(stock: number, rate: number | null, until: string | null, period: 'day' | 'week' = 'day'): Promise<TestFarm> {
  const farm = await testFarm();
  await farm.repo.saveFeedType({ name: 'Hay', initial: stock > 0 ? { qty: stock, date: '2025-01-01' } : null });
  farm.db.raw.run('UPDATE feed_types SET rate_qty = ?, rate_period = ?, auto_until = ? WHERE id = 1', [rate, period, until]);
  return farm;
}

function autoMoves(farm: TestFarm) {
  return rows(farm.db, 'SELECT date, qty FROM feed_moves WHERE auto = 1 ORDER BY id');
}

/** The same farm seen on another day. */
function on(farm: TestFarm, day: string): FarmRepository {
  return new FarmRepository(farm.db, { today: () => day });
}

describe('automatic consumption', () => {
  it('books the days since the last booking once, and grows the month move day by day', async () => {
    const farm = await hay(100, 10, '2025-06-10');
    await farm.repo.listFeedTypes();
    expect(autoMoves(farm)).toEqual([{ date: TODAY, qty: 50 }]);
    expect(rows(farm.db, 'SELECT auto_until FROM feed_types')).toEqual([{ auto_until: TODAY }]);
    await farm.repo.listFeedTypes();
    expect(autoMoves(farm)).toEqual([{ date: TODAY, qty: 50 }]);
    await on(farm, '2025-06-16').listFeedTypes();
    expect(autoMoves(farm)).toEqual([{ date: '2025-06-16', qty: 60 }]);
    expect(audit(farm.db).map((r) => r.entity)).toEqual(['feed_type', 'feed_initial']);
  });

  it('books every day since the last booking in the new month, earlier months included', async () => {
    const farm = await hay(1000, 10, '2025-05-25');
    await on(farm, '2025-05-30').catchUpFeed();
    await on(farm, '2025-06-02').catchUpFeed();
    expect(autoMoves(farm)).toEqual([
      { date: '2025-05-30', qty: 50 },
      { date: '2025-06-02', qty: 30 },
    ]);
  });

  it('never takes the stock below 0 and drops what it cannot cover', async () => {
    const farm = await hay(30, 10, '2025-06-10');
    const [row] = await farm.repo.listFeedTypes();
    expect(row).toMatchObject({ stock: 0, auto_until: TODAY });
    expect(autoMoves(farm)).toEqual([{ date: TODAY, qty: 30 }]);
  });

  it('books a weekly rate of 7 as 1 a day', async () => {
    const farm = await hay(100, 7, '2025-06-12');
    farm.db.raw.run("UPDATE feed_types SET rate_period = 'week'");
    await farm.repo.catchUpFeed();
    expect(autoMoves(farm)).toEqual([{ date: TODAY, qty: 3 }]);
  });

  it('books once however many loads overlap', async () => {
    const farm = await hay(100, 10, '2025-06-10');
    const other = new FarmRepository(farm.db, { today: () => TODAY });
    await Promise.all([farm.repo.listFeedTypes(), other.feedAlerts(), farm.repo.listFeedTypes(true), other.catchUpFeed()]);
    expect(autoMoves(farm)).toEqual([{ date: TODAY, qty: 50 }]);
  });

  it('writes nothing when another writer moved auto_until after it was read', async () => {
    const farm = await hay(100, 10, '2025-06-10');
    // Another copy books up to today between this booking's reads and its batch.
    const db = farm.db;
    const batch = db.batch.bind(db);
    db.batch = async (stmts) => {
      db.raw.run("UPDATE feed_types SET auto_until = '2025-06-15' WHERE id = 1");
      return batch(stmts);
    };
    await farm.repo.catchUpFeed();
    expect(autoMoves(farm)).toEqual([]);
  });

  it('skips an inactive type and books its days once it is active again', async () => {
    const farm = await hay(1000, 10, '2025-06-10');
    await farm.repo.saveFeedType({ id: 1, name: 'Hay', active: false });
    await farm.repo.catchUpFeed();
    expect(autoMoves(farm)).toEqual([]);
    await farm.repo.saveFeedType({ id: 1, name: 'Hay' });
    await farm.repo.catchUpFeed();
    expect(autoMoves(farm)).toEqual([{ date: TODAY, qty: 50 }]);
  });
});

describe('setFeedRate', () => {
  it('stops the consumption with a rate of 0 and starts today for a future start', async () => {
    const farm = await hay(100, 10, TODAY);
    await farm.repo.setFeedRate({ type_id: 1, qty: 0, period: 'day' });
    expect(rows(farm.db, 'SELECT rate_qty, auto_until FROM feed_types')).toEqual([{ rate_qty: null, auto_until: null }]);
    await farm.repo.setFeedRate({ type_id: 1, qty: 5, period: 'week', since: '2025-07-01' });
    expect(rows(farm.db, 'SELECT rate_qty, rate_period, auto_until FROM feed_types')).toEqual([
      { rate_qty: 5, rate_period: 'week', auto_until: TODAY },
    ]);
    expect(audit(farm.db).at(-1)).toEqual({ action: 'update', entity: 'feed_rate', entity_id: 1, details: { qty: 5, period: 'week', since: TODAY } });
  });

  it.each([
    ['today', undefined, [{ date: TODAY, qty: 100 }], TODAY],
    ['from a past start', '2025-06-10', [{ date: '2025-06-10', qty: 50 }], '2025-06-10'],
    ['from a start the old rate had already booked past', '2025-06-01', [], '2025-06-05'],
  ])('stops the rate %s: the old rate is booked up to the start, named in the audit row', async (_name, since, booked, start) => {
    const farm = await hay(1000, 10, '2025-06-05');
    await farm.repo.setFeedRate({ type_id: 1, qty: null, period: 'day', since });
    expect(autoMoves(farm)).toEqual(booked);
    expect(rows(farm.db, 'SELECT rate_qty, auto_until FROM feed_types')).toEqual([{ rate_qty: null, auto_until: null }]);
    expect(audit(farm.db).at(-1)).toEqual({ action: 'update', entity: 'feed_rate', entity_id: 1, details: { qty: null, period: 'day', since: start } });
  });

  it('books a backdated change at the old rate up to its start and at the new rate after', async () => {
    const farm = await hay(1000, 10, '2025-06-05');
    await farm.repo.setFeedRate({ type_id: 1, qty: 20, period: 'day', since: '2025-06-10' });
    // 5 days at 10, then 5 days at 20: 150 in all, never the same day twice.
    expect(autoMoves(farm)).toEqual([{ date: TODAY, qty: 150 }]);
    expect(rows(farm.db, 'SELECT auto_until FROM feed_types')).toEqual([{ auto_until: TODAY }]);
  });

  it('starts the new rate after the days the old rate already booked', async () => {
    const farm = await hay(1000, 10, '2025-06-05');
    await farm.repo.catchUpFeed(); // 10 days at 10
    await farm.repo.setFeedRate({ type_id: 1, qty: 20, period: 'day', since: '2025-06-10' });
    expect(autoMoves(farm)).toEqual([{ date: TODAY, qty: 100 }]);
  });
});

describe('feed moves', () => {
  it.each([
    ['saveFeedType without a name', (f: TestFarm) => f.repo.saveFeedType({ name: ' ' }), 'name_required'],
    ['saveFeedType with a name in use', (f: TestFarm) => f.repo.saveFeedType({ name: 'Hay' }), 'name_taken'],
    ['saveFeedType with an initial 0', (f: TestFarm) => f.repo.saveFeedType({ name: 'Oats', initial: { qty: 0, date: TODAY } }), 'bad_qty'],
    ['addInitialFeed without type', (f: TestFarm) => f.repo.addInitialFeed({ type_id: null, qty: 1, date: TODAY }), 'type_required'],
    ['addInitialFeed of 0', (f: TestFarm) => f.repo.addInitialFeed({ type_id: 1, qty: 0, date: TODAY }), 'bad_qty'],
    ['addInitialFeed tomorrow', (f: TestFarm) => f.repo.addInitialFeed({ type_id: 1, qty: 1, date: '2025-06-16' }), 'future_date'],
    ['buyFeed without type', (f: TestFarm) => f.repo.buyFeed({ type_id: null, qty: 1, total: 5, date: TODAY }), 'type_required'],
    ['buyFeed of -1', (f: TestFarm) => f.repo.buyFeed({ type_id: 1, qty: -1, total: 5, date: TODAY }), 'bad_qty'],
    ['buyFeed tomorrow', (f: TestFarm) => f.repo.buyFeed({ type_id: 1, qty: 1, total: 5, date: '2025-06-16' }), 'future_date'],
    ['buyFeed without price', (f: TestFarm) => f.repo.buyFeed({ type_id: 1, qty: 1, total: 0, unit_price: 0, date: TODAY }), 'bad_amount'],
    ['buyFeed of a missing type', (f: TestFarm) => f.repo.buyFeed({ type_id: 9, qty: 1, total: 5, date: TODAY }), 'not_found'],
    ['useFeed above stock', (f: TestFarm) => f.repo.useFeed({ type_id: 1, qty: 100.001, date: TODAY }), 'not_enough_stock'],
    ['useFeed of nothing', (f: TestFarm) => f.repo.useFeed({ type_id: 1, qty: '', date: TODAY }), 'bad_qty'],
    ['countFeed of NaN', (f: TestFarm) => f.repo.countFeed({ type_id: 1, counted: NaN, date: TODAY }), 'bad_qty'],
    ['countFeed without type', (f: TestFarm) => f.repo.countFeed({ type_id: null, counted: 3, date: TODAY }), 'type_required'],
  ])('refuses %s', async (_name, call, code) => {
    const farm = await hay(100, null, null);
    await expectRefused(farm, () => call(farm), code);
  });

  it('creates a type and its initial stock in one batch', async () => {
    const { db, repo } = await testFarm();
    const id = await repo.saveFeedType({ name: ' Oats ', unit: ' ', min_stock: 0, initial: { qty: 40, date: TODAY, unit_price: 2 } });
    expect(rows(db, 'SELECT name, unit, min_stock FROM feed_types')).toEqual([{ name: 'Oats', unit: 'kg', min_stock: null }]);
    expect(rows(db, 'SELECT type_id, kind, qty, unit_price, total, initial FROM feed_moves')).toEqual([
      { type_id: id, kind: 'in', qty: 40, unit_price: 2, total: 80, initial: 1 },
    ]);
    expect(audit(db)).toEqual([
      { action: 'create', entity: 'feed_type', entity_id: id, details: { name: 'Oats', unit: 'kg' } },
      { action: 'create', entity: 'feed_initial', entity_id: 1, details: { type_id: id, qty: 40 } },
    ]);
  });

  it.each([
    ['with a new type', (f: TestFarm) => f.repo.saveFeedType({ name: 'Oats', initial: { qty: 1 / 3, date: TODAY } })],
    [
      'for a type',
      async (f: TestFarm) => f.repo.addInitialFeed({ type_id: await f.repo.saveFeedType({ name: 'Oats' }), qty: 1 / 3, date: TODAY }),
    ],
  ])('writes the details of initial stock %s as the other audit rows are written', async (_name, call) => {
    const farm = await hay(0, null, null);
    await call(farm);
    expect(rows(farm.db, "SELECT details FROM audit_log WHERE entity = 'feed_initial'")).toEqual([
      { details: JSON.stringify({ type_id: 2, qty: 1 / 3 }) },
    ]);
  });

  it.each([
    [false, 0],
    [0, 0],
    [true, 1],
    [1, 1],
    [null, 1],
    [undefined, 1],
  ])('saveFeedType stores active %s as %i', async (active, stored) => {
    const farm = await hay(0, null, null);
    await farm.repo.saveFeedType({ id: 1, name: 'Hay', active });
    expect(rows(farm.db, 'SELECT active FROM feed_types')).toEqual([{ active: stored }]);
  });

  it.each([
    ['kg', 'Hay × 2,5 kg'],
    ['sack', 'Hay × 2,5 sack'],
    ['bidon', 'Hay × 2,5 bidon'],
  ])('notes a purchase with the unit as stored, %j', async (unit, note) => {
    const { db, repo } = await hay(0, null, null);
    await repo.saveFeedType({ id: 1, name: 'Hay', unit });
    await repo.buyFeed({ type_id: 1, qty: 2.5, total: 30, date: TODAY });
    expect(rows(db, 'SELECT notes FROM expenses')).toEqual([{ notes: note }]);
  });

  it('buys with a unit price, uses exactly the stock, and counts below it', async () => {
    const farm = await hay(0, null, null);
    const { db, repo } = farm;
    const move = await repo.buyFeed({ type_id: 1, qty: 4, unit_price: 12.5, date: TODAY, supplier: ' Coop ' });
    expect(rows(db, 'SELECT qty, unit_price, total, supplier FROM feed_moves')).toEqual([{ qty: 4, unit_price: 12.5, total: 50, supplier: 'Coop' }]);
    expect(rows(db, 'SELECT category, amount, notes, source_type, source_id FROM expenses')).toEqual([
      { category: 'feed', amount: 50, notes: 'Hay × 4 kg · Coop', source_type: 'feed', source_id: move },
    ]);
    expect(audit(db).at(-1)).toEqual({ action: 'create', entity: 'feed_in', entity_id: move, details: { type: 'Hay', qty: 4, total: 50 } });
    await repo.useFeed({ type_id: 1, qty: 4, date: TODAY });
    expect(await repo.feedStock(1)).toBe(0);
    expect(await repo.countFeed({ type_id: 1, counted: 0, date: TODAY })).toBeNull();
    const adjust = await repo.countFeed({ type_id: 1, counted: 0, date: TODAY });
    expect(adjust).toBeNull();
    await repo.addInitialFeed({ type_id: 1, qty: 10, date: TODAY });
    const id = await repo.countFeed({ type_id: 1, counted: 7.5, date: TODAY });
    expect(rows(db, 'SELECT kind, qty FROM feed_moves WHERE id = ?', [id!])).toEqual([{ kind: 'adjust', qty: -2.5 }]);
    expect(audit(db).at(-1)).toEqual({ action: 'create', entity: 'feed_adjust', entity_id: id, details: { type_id: 1, diff: -2.5 } });
    await repo.deleteFeedMove(move);
    expect(count(db, 'expenses')).toBe(0);
    expect(await repo.feedStock(1)).toBe(3.5);
  });

  it('lists moves of a type and period, newest first', async () => {
    const { repo } = await hay(100, null, null);
    await repo.saveFeedType({ name: 'Oats', initial: { qty: 5, date: '2025-03-01' } });
    await repo.useFeed({ type_id: 1, qty: 1, date: '2025-06-01' });
    expect((await repo.listFeedMoves()).map((m) => [m.type_name, m.date])).toEqual([
      ['Hay', '2025-06-01'],
      ['Oats', '2025-03-01'],
      ['Hay', '2025-01-01'],
    ]);
    expect((await repo.listFeedMoves({ type_id: 1, from: '2025-02-01' })).map((m) => m.date)).toEqual(['2025-06-01']);
  });
});

describe('stock figures', () => {
  it('prices the stock at the average of priced purchases', async () => {
    const { repo } = await hay(100, null, null);
    await repo.buyFeed({ type_id: 1, qty: 100, total: 300, date: TODAY });
    const [row] = await repo.listFeedTypes();
    expect(row).toMatchObject({ stock: 200, in_qty: 100, in_cost: 300, avg_price: 3, value: 600, last_buy: TODAY, n_moves: 2 });
  });

  it.each([
    ['min stock reached', 50, { min_stock: 50 }, true],
    ['above min stock', 51, { min_stock: 50 }, false],
    ['7 days left', 70, { rate: 10 }, true],
    ['8 days left', 80, { rate: 10 }, false],
    ['inactive at min stock', 10, { min_stock: 50, active: false }, false],
  ])('%s: low is %s', async (_name, stock, type, low) => {
    const farm = await hay(stock, 'rate' in type ? type.rate! : null, 'rate' in type ? TODAY : null);
    await farm.repo.saveFeedType({ id: 1, name: 'Hay', min_stock: 'min_stock' in type ? type.min_stock : null, active: !('active' in type) });
    const [row] = await farm.repo.listFeedTypes(true);
    expect(row!.low).toBe(low);
    expect((await farm.repo.feedAlerts()).length).toBe(low ? 1 : 0);
  });

  it.each([
    ['80/7 kg at 10 kg a week: 8 days, not low', [80 / 7], 10, 'week', 8, false],
    ['0.7 + 0.1 kg at 0.1 kg a day: 8 days, not low', [0.7, 0.1], 0.1, 'day', 8, false],
    ['0.3 kg at 0.1 kg a day: 3 days, low', [0.3], 0.1, 'day', 3, true],
    ['79.99 kg at 10 kg a day: 7 days, low', [79.99], 10, 'day', 7, true],
  ] as const)('%s', async (_name, [first, ...more], rate, period, daysLeft, low) => {
    const { repo } = await hay(first!, rate, TODAY, period);
    for (const qty of more) await repo.addInitialFeed({ type_id: 1, qty, date: '2025-01-01' });
    const [row] = await repo.listFeedTypes();
    expect(row).toMatchObject({ days_left: daysLeft, low });
  });

  it('derives the daily use from the last 30 days without a rate', async () => {
    const { repo } = await hay(100, null, null);
    await repo.useFeed({ type_id: 1, qty: 10, date: '2025-06-06' });
    await repo.useFeed({ type_id: 1, qty: 10, date: '2025-05-01' });
    const [row] = await repo.listFeedTypes();
    // 10 used over the 10 days from 06-06 to 06-15.
    expect(row).toMatchObject({ used_30: 10, first_use_30: '2025-06-06', per_day: 1, days_left: 80 });
  });
});
