// Two copies of one farm whose farmers only open pages each morning, the feed
// booking being the pages' own, while one of them edits the feed type now and
// then. After every exchange each day is booked once, at the rate in force,
// on both copies, and every edit of the type is kept.
import { describe, expect, it } from 'vitest';
import { browserDb, type BrowserDb } from '../engine/browserDb';
import { addDays } from '../../data/dates';
import { migrate } from '../../data/migrate';
import { FarmRepository } from '../../data/repository';
import { exportJson } from './syncDocument';
import { importJson } from './syncMerge';

interface Copy {
  db: BrowserDb;
  repo: FarmRepository;
}

/** Two copies in step on 31 December: Orge at 10 kg a day, 1,000 kg in stock. */
async function twoCopies() {
  let day = '2024-12-31';
  const open = async (): Promise<Copy> => {
    const db = await browserDb();
    await migrate(db);
    return { db, repo: new FarmRepository(db, { today: () => day }) };
  };
  const a = await open();
  const b = await open();
  a.db.raw.run("INSERT INTO settings (key, value) VALUES ('syncFarmId', 'f00000000000000000000001')");
  const type = await a.repo.saveFeedType({ name: 'Orge', unit: 'kg', initial: { qty: 1000, date: day } });
  await a.repo.setFeedRate({ type_id: type, qty: 10, period: 'day' });
  const send = (from: Copy, to: Copy) => {
    importJson(to.db.raw, JSON.parse(JSON.stringify(exportJson(from.db.raw))) as Record<string, unknown>, false);
  };
  send(a, b);
  /** The next morning on both copies: each opens its dashboard, A after B. */
  const morning = async (...copies: Copy[]) => {
    day = addDays(day, 1);
    for (const c of copies.length ? copies : [b, a]) await c.repo.feedAlerts();
  };
  const until = async (last: string, ...copies: Copy[]) => {
    while (day < last) await morning(...copies);
  };
  const stock = async (c: Copy) => (await c.repo.listFeedTypes(true))[0]!.stock;
  const typeRow = (c: Copy) => c.db.raw.exec('SELECT name, min_stock, active, rate_qty FROM feed_types')[0]!.values[0];
  return { a, b, send, morning, until, stock, typeRow, type, today: () => day };
}

describe('the automatic feed booking between two copies', () => {
  it.each<[string, (repo: FarmRepository, id: number) => Promise<unknown>, unknown[], number, number]>([
    // edit on B on 3 January, the type row expected, stock on 20 and 21 January
    ['a rename', (r, id) => r.saveFeedType({ id, name: 'Orge bio', unit: 'kg' }), ['Orge bio', null, 1, 10], 800, 790],
    ['a minimum stock', (r, id) => r.saveFeedType({ id, name: 'Orge', unit: 'kg', min_stock: 200 }), ['Orge', 200, 1, 10], 800, 790],
    ['a rate of 5 kg a day', (r, id) => r.setFeedRate({ type_id: id, qty: 5, period: 'day' }), ['Orge', null, 1, 5], 885, 880],
    ['a stopped type', (r, id) => r.saveFeedType({ id, name: 'Orge', unit: 'kg', active: false }), ['Orge', null, 0, 10], 970, 970],
    ['a stopped rate', (r, id) => r.setFeedRate({ type_id: id, qty: null, period: 'day' }), ['Orge', null, 1, null], 970, 970],
  ])("keeps %s made on B while A only opens pages", async (_name, edit, row, on20, on21) => {
    const farm = await twoCopies();
    await farm.until('2025-01-03');
    await edit(farm.b.repo, farm.type);
    await farm.until('2025-01-20');
    farm.send(farm.b, farm.a);
    farm.send(farm.a, farm.b);
    for (const c of [farm.a, farm.b]) {
      expect(farm.typeRow(c)).toEqual(row);
      expect(await farm.stock(c)).toBeCloseTo(on20, 6);
    }
    await farm.morning();
    for (const c of [farm.a, farm.b]) expect(await farm.stock(c)).toBeCloseTo(on21, 6);
  });

  it.each<[string, 'ab' | 'ba', 'a' | 'b']>([
    ["A's file first, A's move kept", 'ab', 'a'],
    ["A's file first, B's move kept", 'ab', 'b'],
    ["B's file first, A's move kept", 'ba', 'a'],
    ["B's file first, B's move kept", 'ba', 'b'],
  ])('books each day once after a one-way exchange, bookings on both, then a two-way exchange (%s)', async (_name, order, kept) => {
    const farm = await twoCopies();
    await farm.until('2025-01-04');
    // Both copies booked January alike; the smaller uid decides which move the one-way exchange keeps.
    farm.a.db.raw.run(`UPDATE feed_moves SET uid = '${kept === 'a' ? 'm1' : 'm2'}' WHERE auto = 1 AND date LIKE '2025-01%'`);
    farm.b.db.raw.run(`UPDATE feed_moves SET uid = '${kept === 'b' ? 'm1' : 'm2'}' WHERE auto = 1 AND date LIKE '2025-01%'`);
    farm.send(farm.a, farm.b);
    await farm.until('2025-01-06');
    await farm.until('2025-01-10', farm.a); // B is not opened after the 6th
    const [first, second] = order === 'ab' ? [farm.a, farm.b] : [farm.b, farm.a];
    farm.send(first, second);
    farm.send(second, first);
    for (const c of [farm.a, farm.b]) await c.repo.feedAlerts();
    for (const c of [farm.a, farm.b]) expect(await farm.stock(c)).toBeCloseTo(900, 6);
    await farm.morning();
    for (const c of [farm.a, farm.b]) expect(await farm.stock(c)).toBeCloseTo(890, 6);
  });

  it.each<[string, 'a' | 'b']>([
    ["A's move kept", 'a'],
    ["B's move kept", 'b'],
  ])("books at the merged stock when one copy's booking was capped by a stock that lacked the other's purchase (%s)", async (_name, kept) => {
    const farm = await twoCopies();
    await farm.until('2025-01-02');
    farm.a.db.raw.run(`UPDATE feed_moves SET uid = '${kept === 'a' ? 'm1' : 'm2'}' WHERE auto = 1 AND date LIKE '2025-01%'`);
    farm.b.db.raw.run(`UPDATE feed_moves SET uid = '${kept === 'b' ? 'm1' : 'm2'}' WHERE auto = 1 AND date LIKE '2025-01%'`);
    // A counts 20 kg left and sends its file; B, not knowing it, buys 100 kg.
    await farm.a.repo.countFeed({ type_id: farm.type, counted: 20, date: farm.today() });
    farm.send(farm.a, farm.b);
    await farm.b.repo.buyFeed({ type_id: farm.type, qty: 100, total: 300, date: farm.today() });
    await farm.until('2025-01-03');
    await farm.until('2025-01-05', farm.b);
    await farm.morning(); // A books three days on its last 10 kg, after B's booking of the day
    farm.send(farm.b, farm.a);
    farm.send(farm.a, farm.b);
    // 20 + 100 - 4 days at 10 kg, then one more day
    for (const c of [farm.a, farm.b]) expect(await farm.stock(c)).toBeCloseTo(80, 6);
    await farm.morning();
    for (const c of [farm.a, farm.b]) expect(await farm.stock(c)).toBeCloseTo(70, 6);
  });
});
