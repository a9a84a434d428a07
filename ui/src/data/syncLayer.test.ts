import { beforeEach, describe, expect, it } from 'vitest';
import type { BrowserDb } from '../test/engine/browserDb';
import { farmDb, rows } from '../test/farm';
import { editColumns } from './syncLayer';

let db: BrowserDb;
let before: number;
/** 2100-01-01: a time written by a copy whose clock runs far ahead. */
const FUTURE = 4_102_444_800_000;

beforeEach(async () => {
  db = await farmDb();
  before = Date.now();
});

/** True when an mtime was written during this test, by SQLite's clock. */
function isNow(mtime: unknown): boolean {
  return typeof mtime === 'number' && mtime >= before - 1 && mtime <= Date.now() + 1;
}

function animal(id: number, columns = '', values = ''): string {
  return `INSERT INTO animals (id, code, sex, origin, entry_date${columns}) VALUES (${id}, 'S-${id}', 'F', 'initial', '2024-01-01'${values})`;
}

function row(sql: string): Record<string, unknown> {
  return rows(db, sql)[0] ?? {};
}

describe('sync triggers on a synced table', () => {
  it.each<[string, string[], boolean, { uid: 'fresh' | string; mtime: 'now' | number }]>([
    ['insert without uid and mtime', [animal(1)], false, { uid: 'fresh', mtime: 'now' }],
    ['insert with uid and mtime', [animal(1, ', uid, mtime', ", 'abc', 5")], false, { uid: 'abc', mtime: 5 }],
    ['insert with mtime only', [animal(1, ', mtime', ', 5')], false, { uid: 'fresh', mtime: 'now' }],
    ['insert with mtime only, locked', [animal(1, ', mtime', ', 5')], true, { uid: 'fresh', mtime: 5 }],
    ['update of a column', [animal(1, ', uid, mtime', ", 'abc', 5"), "UPDATE animals SET name = 'Zina'"], false, { uid: 'abc', mtime: 'now' }],
    ['update writing a new mtime', [animal(1, ', uid, mtime', ", 'abc', 5"), "UPDATE animals SET name = 'Zina', mtime = 7"], false, { uid: 'abc', mtime: 7 }],
    ['update writing the same mtime', [animal(1, ', uid, mtime', ", 'abc', 5"), "UPDATE animals SET name = 'Zina', mtime = 5"], false, { uid: 'abc', mtime: 'now' }],
    ['update rewriting every value as stored', [animal(1, ', name, uid, mtime', ", 'Zina', 'abc', 5"), "UPDATE animals SET name = 'Zina', sex = 'F', mtime = 5"], false, { uid: 'abc', mtime: 5 }],
    ['update of updated_at alone', [animal(1, ', uid, mtime', ", 'abc', 5"), "UPDATE animals SET updated_at = '2030-01-01 00:00:00'"], false, { uid: 'abc', mtime: 5 }],
    ['update of a value to NULL', [animal(1, ', name, uid, mtime', ", 'Zina', 'abc', 5"), 'UPDATE animals SET name = NULL'], false, { uid: 'abc', mtime: 'now' }],
    ['update of a number to an equal one', [animal(1, ', purchase_price, uid, mtime', ", 1200, 'abc', 5"), 'UPDATE animals SET purchase_price = 1200.0'], false, { uid: 'abc', mtime: 5 }],
    ['update of a column, locked', [animal(1, ', uid, mtime', ", 'abc', 5"), "UPDATE animals SET name = 'Zina'"], true, { uid: 'abc', mtime: 5 }],
    ['update writing a new mtime, locked', [animal(1, ', uid, mtime', ", 'abc', 5"), 'UPDATE animals SET mtime = 9'], true, { uid: 'abc', mtime: 9 }],
    ['update of a row stamped in the future', [animal(1, ', uid, mtime', `, 'abc', ${FUTURE}`), "UPDATE animals SET name = 'Zina'"], false, { uid: 'abc', mtime: FUTURE + 1 }],
    ['update of a row stamped in the future, locked', [animal(1, ', uid, mtime', `, 'abc', ${FUTURE}`), "UPDATE animals SET name = 'Zina'"], true, { uid: 'abc', mtime: FUTURE }],
  ])('%s', async (_name, statements, locked, expected) => {
    if (locked) await db.execute('INSERT INTO sync_lock (k) VALUES (1)');
    for (const sql of statements) await db.execute(sql);
    const { uid, mtime } = row('SELECT uid, mtime FROM animals WHERE id = 1');
    if (expected.uid === 'fresh') expect(uid).toMatch(/^[0-9a-f]{32}$/);
    else expect(uid).toBe(expected.uid);
    if (expected.mtime === 'now') expect(isNow(mtime), `mtime ${String(mtime)}`).toBe(true);
    else expect(mtime).toBe(expected.mtime);
  });

  it('gives every row of one insert its own uid', async () => {
    await db.execute("INSERT INTO zones (name) VALUES ('A'), ('B'), ('C')");
    const uids = rows(db, 'SELECT uid FROM zones').map((r) => r.uid);
    expect(new Set(uids).size).toBe(3);
  });

  it('refuses a supplied uid that another row holds', async () => {
    await db.execute(animal(1, ', uid', ", 'abc'"));
    await expect(db.execute(animal(2, ', uid', ", 'abc'"))).rejects.toBe('UNIQUE constraint failed: animals.uid');
  });
});

describe('tombstones', () => {
  it('writes the children of a cascade first, then the parent', async () => {
    await db.execute(animal(1));
    await db.execute("INSERT INTO weights (animal_id, date, kg) VALUES (1, '2024-02-01', 30)");
    const weightUid = row('SELECT uid FROM weights').uid;
    const animalUid = row('SELECT uid FROM animals').uid;
    await db.execute('DELETE FROM animals WHERE id = 1');
    const stones = rows(db, 'SELECT tbl, uid, mtime FROM sync_tombstones ORDER BY rowid');
    expect(stones.map((s) => [s.tbl, s.uid])).toEqual([
      ['weights', weightUid],
      ['animals', animalUid],
    ]);
    for (const stone of stones) expect(isNow(stone.mtime)).toBe(true);
  });

  it('keeps one tombstone per uid, with the later time', async () => {
    await db.execute(animal(1, ', uid', ", 'abc'"));
    await db.execute('DELETE FROM animals');
    await db.execute('UPDATE sync_tombstones SET mtime = 1');
    await db.execute(animal(1, ', uid', ", 'abc'"));
    await db.execute('DELETE FROM animals');
    const stones = rows(db, 'SELECT tbl, uid, mtime FROM sync_tombstones');
    expect(stones).toHaveLength(1);
    expect(isNow(stones[0]?.mtime)).toBe(true);
  });

  it('writes tombstones while the lock is held, and none for settings', async () => {
    await db.execute("INSERT INTO settings (key, value) VALUES ('farmName', 'A')");
    await db.execute(animal(1));
    await db.execute('INSERT INTO sync_lock (k) VALUES (1)');
    await db.execute('DELETE FROM animals');
    await db.execute('DELETE FROM settings');
    expect(rows(db, 'SELECT tbl FROM sync_tombstones')).toEqual([{ tbl: 'animals' }]);
  });

  it('leaves lastInsertId and batch references to the statement that inserted', async () => {
    await db.execute(animal(7));
    const results = await db.batch([
      { sql: animal(20) },
      // The delete's trigger inserts a tombstone; the id seen after it is still 20.
      { sql: 'DELETE FROM animals WHERE id = 7' },
      { sql: "INSERT INTO weights (animal_id, date, kg) VALUES (?, '2024-02-01', 30)", params: [{ $ref: 0 }] },
      { sql: "UPDATE animals SET name = 'x' WHERE id = ?", params: [{ $ref: 2 }] },
    ]);
    const weightId = Number(row('SELECT id FROM weights').id);
    expect(results.map((r) => r.lastInsertId)).toEqual([20, 20, weightId, weightId]);
    expect(row('SELECT animal_id FROM weights')).toEqual({ animal_id: 20 });
  });
});

describe('sync triggers: a write that changes no value keeps the time', () => {
  // One row per synced table, each rewritten as stored, then changed in one column.
  const cases: [string, string, string][] = [
    ['purchases', "INSERT INTO purchases (date, total_price) VALUES ('2024-01-01', 10)", "notes = 'x'"],
    ['animals', animal(1), "name = 'x'"],
    ['lambings', `${animal(1)}; INSERT INTO lambings (ewe_id, date, born_alive) VALUES (1, '2024-05-01', 1)`, 'stillborn = 1'],
    ['weights', `${animal(1)}; INSERT INTO weights (animal_id, date, kg) VALUES (1, '2024-02-01', 30)`, 'kg = 31'],
    ['sales', `${animal(1)}; INSERT INTO sales (animal_id, date, price) VALUES (1, '2024-02-01', 900)`, 'buyer = \'x\''],
    ['treatment_types', "INSERT INTO treatment_types (name) VALUES ('Vaccin')", "name = 'VACCIN'"],
    ['treatments', "INSERT INTO treatment_types (name) VALUES ('Vaccin'); INSERT INTO treatments (date, type_id) VALUES ('2024-01-01', 1)", "dose = '2 ml'"],
    ['treatment_animals', `${animal(1)}; ${animal(2)}; INSERT INTO treatment_types (name) VALUES ('V'); INSERT INTO treatments (date, type_id) VALUES ('2024-01-01', 1); INSERT INTO treatment_animals (treatment_id, animal_id) VALUES (1, 1)`, 'animal_id = 2'],
    ['expenses', "INSERT INTO expenses (date, category, amount) VALUES ('2024-01-01', 'other', 5)", 'amount = 6'],
    ['incomes', "INSERT INTO incomes (date, category, amount) VALUES ('2024-01-01', 'wool', 5)", "category = 'milk'"],
    ['audit_log', "INSERT INTO audit_log (action, entity) VALUES ('create', 'zone')", "details = '{}'"],
    ['lessons', "INSERT INTO lessons (title) VALUES ('L')", "subtitle = 's'"],
    ['lesson_slides', "INSERT INTO lessons (title) VALUES ('L'); INSERT INTO lesson_slides (lesson_id, sort, title) VALUES (1, 0, 'S')", 'sort = 1'],
    ['feed_types', "INSERT INTO feed_types (name, unit) VALUES ('Orge', 'kg')", 'min_stock = 200'],
    ['feed_moves', "INSERT INTO feed_types (name, unit) VALUES ('Orge', 'kg'); INSERT INTO feed_moves (type_id, date, kind, qty) VALUES (1, '2024-01-01', 'in', 10)", 'qty = 12'],
    ['zones', "INSERT INTO zones (name) VALUES ('Z')", 'capacity = 40'],
  ];

  it.each(cases)('%s', async (table, setup, change) => {
    for (const sql of setup.split('; ')) await db.execute(sql);
    await db.execute(`UPDATE ${table} SET mtime = 5`);
    const stored = rows(db, `SELECT * FROM ${table} ORDER BY rowid`);
    const columns = Object.keys(stored[0]!).filter((c) => c !== 'mtime');
    await db.execute(`UPDATE ${table} SET ${columns.map((c) => `${c} = ${c}`).join(', ')}`);
    expect(rows(db, `SELECT * FROM ${table} ORDER BY rowid`)).toEqual(stored);
    await db.execute(`UPDATE ${table} SET ${change} WHERE rowid = (SELECT max(rowid) FROM ${table})`);
    const [changed] = rows(db, `SELECT mtime FROM ${table} ORDER BY rowid DESC LIMIT 1`);
    expect(isNow(changed?.mtime), `mtime ${String(changed?.mtime)}`).toBe(true);
  });

  it('compares every column of each table but its bookkeeping', () => {
    for (const [table, columns] of Object.entries(editColumns)) {
      const all = rows(db, `SELECT name FROM pragma_table_info('${table}')`).map((r) => String(r.name));
      expect(columns, table).toEqual(all.filter((c) => !['mtime', 'updated_at', 'auto_until'].includes(c)));
    }
  });

  it("keeps a feed type's time when only the automatic booking's date moves", async () => {
    await db.execute("INSERT INTO feed_types (name, unit, rate_qty, auto_until, uid, mtime) VALUES ('Orge', 'kg', 10, '2025-01-01', 'abc', 5)");
    await db.execute("UPDATE feed_types SET auto_until = '2025-01-05'");
    expect(row('SELECT auto_until, mtime FROM feed_types')).toEqual({ auto_until: '2025-01-05', mtime: 5 });
  });
});

describe('sync triggers on settings', () => {
  it.each<[string, string[], boolean, 'now' | number]>([
    ['insert', ["INSERT INTO settings (key, value) VALUES ('lang', 'fr')"], false, 'now'],
    ['insert with mtime', ["INSERT INTO settings (key, value, mtime) VALUES ('lang', 'fr', 5)"], false, 5],
    ['update', ["INSERT INTO settings (key, value, mtime) VALUES ('lang', 'fr', 5)", "UPDATE settings SET value = 'ar'"], false, 'now'],
    ['update, locked', ["INSERT INTO settings (key, value, mtime) VALUES ('lang', 'fr', 5)", "UPDATE settings SET value = 'ar'"], true, 5],
    ['update to the same value', ["INSERT INTO settings (key, value, mtime) VALUES ('lang', 'fr', 5)", "UPDATE settings SET value = 'fr'"], false, 5],
    ['update of a setting stamped in the future', [`INSERT INTO settings (key, value, mtime) VALUES ('lang', 'fr', ${FUTURE})`, "UPDATE settings SET value = 'ar'"], false, FUTURE + 1],
    [
      'upsert of an existing key',
      [
        "INSERT INTO settings (key, value, mtime) VALUES ('lang', 'fr', 5)",
        "INSERT INTO settings (key, value) VALUES ('lang', 'ar') ON CONFLICT(key) DO UPDATE SET value = excluded.value",
      ],
      false,
      'now',
    ],
  ])('%s', async (_name, statements, locked, expected) => {
    if (locked) await db.execute('INSERT INTO sync_lock (k) VALUES (1)');
    for (const sql of statements) await db.execute(sql);
    const { mtime } = row("SELECT mtime FROM settings WHERE key = 'lang'");
    if (expected === 'now') expect(isNow(mtime)).toBe(true);
    else expect(mtime).toBe(expected);
  });
});
