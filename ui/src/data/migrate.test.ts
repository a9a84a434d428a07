import { describe, expect, it } from 'vitest';
import type { BrowserDb } from '../test/engine/browserDb';
import type { FarmDb, Stmt } from './farmDb';
import { afterMigrations, migrate, runMigrations } from './migrate';
import { farmIndexes, migrations, splitScript, type Migration } from './schema';
import { syncedTables } from './syncLayer';
import { emptyDb, farmDb, rows as rawRows, schemaOf } from '../test/farm';

/** Column names and declared types, in PRAGMA table_info order, of the current schema. */
const finalColumns: Record<string, string> = {
  settings: 'key TEXT, value TEXT, mtime INTEGER',
  purchases: 'id INTEGER, date TEXT, source TEXT, total_price REAL, notes TEXT, created_at TEXT, uid TEXT, mtime INTEGER',
  lambings:
    'id INTEGER, ewe_id INTEGER, sire_id INTEGER, date TEXT, born_alive INTEGER, stillborn INTEGER, notes TEXT, created_at TEXT, uid TEXT, mtime INTEGER',
  animals:
    'id INTEGER, code TEXT, ear_tag TEXT, name TEXT, sex TEXT, breed TEXT, birth_date TEXT, birth_date_estimated INTEGER, ' +
    'dam_id INTEGER, sire_id INTEGER, origin TEXT, entry_date TEXT, purchase_id INTEGER, purchase_price REAL, lambing_id INTEGER, ' +
    'birth_weight REAL, status TEXT, status_date TEXT, status_reason TEXT, photo TEXT, notes TEXT, created_at TEXT, updated_at TEXT, ' +
    'is_breeder INTEGER, separated_date TEXT, zone_id INTEGER, uid TEXT, mtime INTEGER',
  weights: 'id INTEGER, animal_id INTEGER, date TEXT, kg REAL, uid TEXT, mtime INTEGER',
  sales: 'id INTEGER, animal_id INTEGER, date TEXT, buyer TEXT, weight REAL, price REAL, notes TEXT, uid TEXT, mtime INTEGER',
  treatment_types: 'id INTEGER, name TEXT, kind TEXT, notes TEXT, active INTEGER, uid TEXT, mtime INTEGER',
  treatments:
    'id INTEGER, date TEXT, type_id INTEGER, dose TEXT, cost REAL, next_date TEXT, notes TEXT, created_at TEXT, zone_name TEXT, uid TEXT, mtime INTEGER',
  treatment_animals: 'treatment_id INTEGER, animal_id INTEGER, uid TEXT, mtime INTEGER',
  expenses:
    'id INTEGER, date TEXT, category TEXT, amount REAL, notes TEXT, receipt TEXT, source_type TEXT, source_id INTEGER, created_at TEXT, uid TEXT, mtime INTEGER',
  incomes:
    'id INTEGER, date TEXT, category TEXT, amount REAL, notes TEXT, source_type TEXT, source_id INTEGER, created_at TEXT, uid TEXT, mtime INTEGER',
  audit_log: 'id INTEGER, ts TEXT, action TEXT, entity TEXT, entity_id INTEGER, details TEXT, uid TEXT, mtime INTEGER',
  lessons: 'id INTEGER, title TEXT, subtitle TEXT, icon TEXT, created_at TEXT, uid TEXT, mtime INTEGER',
  lesson_slides:
    'id INTEGER, lesson_id INTEGER, sort INTEGER, title TEXT, stage TEXT, body TEXT, tip TEXT, art TEXT, photo TEXT, uid TEXT, mtime INTEGER',
  feed_types:
    'id INTEGER, name TEXT, unit TEXT, kg_per_unit REAL, min_stock REAL, notes TEXT, active INTEGER, rate_qty REAL, rate_period TEXT, auto_until TEXT, uid TEXT, mtime INTEGER',
  feed_moves:
    'id INTEGER, type_id INTEGER, date TEXT, kind TEXT, qty REAL, unit_price REAL, total REAL, supplier TEXT, notes TEXT, created_at TEXT, auto INTEGER, initial INTEGER, uid TEXT, mtime INTEGER',
  zones: 'id INTEGER, name TEXT, capacity INTEGER, notes TEXT, created_at TEXT, uid TEXT, mtime INTEGER',
  schema_version: 'version INTEGER',
  sync_tombstones: 'tbl TEXT, uid TEXT, mtime INTEGER',
  sync_alias: 'tbl TEXT, other_uid TEXT, local_uid TEXT',
  sync_lock: 'k INTEGER',
};

const schemaIndexes = [
  'idx_animals_status',
  'idx_animals_dam',
  'idx_expenses_date',
  'idx_lesson_slides',
  'idx_feed_moves',
  'idx_animals_zone',
  ...syncedTables.map((t) => `idx_${t}_uid`),
];

function names(db: BrowserDb, type: string): string[] {
  return rawRows(db, `SELECT name FROM sqlite_master WHERE type = '${type}' AND name NOT LIKE 'sqlite_%' ORDER BY name`).map(
    (r) => String(r.name),
  );
}

function columnsOf(db: BrowserDb, table: string): string {
  return rawRows(db, `PRAGMA table_info(${table})`)
    .map((c) => `${c.name} ${c.type}`)
    .join(', ');
}

function versionRows(db: BrowserDb): unknown[] {
  return rawRows(db, 'SELECT version FROM schema_version').map((r) => r.version);
}

/** Records the size of every batch that reaches the database. */
function counting(db: BrowserDb): { db: FarmDb; batches: number[] } {
  const batches: number[] = [];
  return {
    batches,
    db: {
      execute: db.execute,
      select: db.select,
      batch: (stmts: readonly Stmt[]) => {
        batches.push(stmts.length);
        return db.batch(stmts);
      },
    },
  };
}

/** A farm written by an earlier version: the first `version` migrations, then rows in every table. */
async function fixtureAt(version: 8 | 9): Promise<BrowserDb> {
  const db = await emptyDb();
  expect(await runMigrations(db, migrations.slice(0, version))).toBe(version);
  db.raw.exec(`
    INSERT INTO settings (key, value) VALUES ('farmName', 'Ferme Atlas'), ('targetEwes', '400');
    INSERT INTO zones (id, name) VALUES (1, 'Nord');
    INSERT INTO purchases (id, date, total_price) VALUES (1, '2023-04-02', 3000);
    INSERT INTO animals (id, code, sex, origin, entry_date, purchase_id, zone_id) VALUES
      (1, 'S-0001', 'F', 'purchased', '2023-04-02', 1, 1),
      (2, 'S-0002', 'M', 'initial', '2023-01-01', NULL, NULL);
    INSERT INTO lambings (id, ewe_id, sire_id, date, born_alive) VALUES (1, 1, 2, '2024-02-10', 1);
    INSERT INTO animals (id, code, sex, origin, entry_date, dam_id, lambing_id) VALUES (3, 'S-0003', 'F', 'born', '2024-02-10', 1, 1);
    INSERT INTO weights (animal_id, date, kg) VALUES (3, '2024-02-10', 3.5), (3, '2024-03-10', 9);
    INSERT INTO sales (animal_id, date, price) VALUES (2, '2024-06-01', 2500);
    INSERT INTO treatment_types (id, name) VALUES (1, 'Enterotoxémie');
    INSERT INTO treatments (id, date, type_id, cost) VALUES (1, '2024-03-01', 1, 120);
    INSERT INTO treatment_animals (treatment_id, animal_id) VALUES (1, 1), (1, 3);
    INSERT INTO expenses (date, category, amount) VALUES ('2024-03-01', 'health', 120);
    INSERT INTO incomes (date, category, amount) VALUES ('2024-06-01', 'animal_sale', 2500);
    INSERT INTO audit_log (action, entity, entity_id) VALUES ('create', 'animal', 1);
    INSERT INTO lessons (id, title) VALUES (1, 'Agnelage');
    INSERT INTO lesson_slides (lesson_id, title) VALUES (1, 'Préparer la bergerie');
    INSERT INTO feed_types (id, name) VALUES (1, 'Orge');
    INSERT INTO feed_moves (type_id, date, kind, qty) VALUES (1, '2024-01-05', 'in', 500);
  `);
  if (version >= 9) db.raw.run("UPDATE treatments SET zone_name = 'Nord'");
  return db;
}

describe('splitScript', () => {
  it.each<[string, string, string[]]>([
    ['one statement a line', 'CREATE TABLE a (x);\nCREATE TABLE b (y);\n', ['CREATE TABLE a (x)', 'CREATE TABLE b (y)']],
    ['blank lines and indentation', '  A;  \n\n   B;\r\n', ['A', 'B']],
    ['a semicolon inside a one-line body', "CREATE TRIGGER t AFTER INSERT ON a BEGIN DELETE FROM b; END;\nC;\n", ['CREATE TRIGGER t AFTER INSERT ON a BEGIN DELETE FROM b; END', 'C']],
    ['a semicolon without a line break', 'A; B', ['A; B']],
    ['a last statement without its semicolon', 'A;\nB', ['A', 'B']],
    ['nothing', ' \n ', []],
  ])('%s', (_name, script, pieces) => {
    expect(splitScript(script)).toEqual(pieces);
  });

  it('gives each migration its statements, trigger bodies whole', () => {
    expect(migrations.map((m) => m.statements.length)).toEqual([15, 1, 1, 3, 3, 4, 1, 3, 1, 119]);
    const triggers = migrations[9]?.statements.filter((s) => s.startsWith('CREATE TRIGGER')) ?? [];
    expect(triggers).toHaveLength(2 + 3 * syncedTables.length);
    for (const trigger of triggers) expect(trigger).toMatch(/ BEGIN .+; END$/);
  });
});

describe('migrate', () => {
  it('brings an empty database to version 10 in one batch per version', async () => {
    const db = await emptyDb();
    const spy = counting(db);
    expect(await migrate(spy.db)).toBe(10);
    expect(spy.batches).toEqual([16, 2, 2, 4, 4, 5, 2, 4, 2, 120, afterMigrations.length]);
    expect(versionRows(db)).toEqual([10]);

    expect(names(db, 'table')).toEqual(Object.keys(finalColumns).sort());
    for (const [table, columns] of Object.entries(finalColumns)) {
      expect(columnsOf(db, table), table).toBe(columns);
    }
    const indexNames = farmIndexes.map((sql) => /INDEX IF NOT EXISTS (\w+)/.exec(sql)?.[1]);
    expect(names(db, 'index')).toEqual([...schemaIndexes, ...indexNames].sort());
    const triggers = ['settings', ...syncedTables].flatMap((t) =>
      t === 'settings' ? ['settings_sync_ins', 'settings_sync_upd'] : [`${t}_sync_ins`, `${t}_sync_upd`, `${t}_sync_del`],
    );
    expect(names(db, 'trigger')).toEqual(triggers.sort());
    expect(rawRows(db, 'PRAGMA integrity_check')).toEqual([{ integrity_check: 'ok' }]);
  });

  it("gives the tests' copied farm the schema, rows and connection rules of a real migration", async () => {
    const fresh = await emptyDb();
    await migrate(fresh);
    const copy = await farmDb();
    expect(schemaOf(copy)).toEqual(schemaOf(fresh));
    expect(rawRows(copy, 'SELECT * FROM schema_version')).toEqual(rawRows(fresh, 'SELECT * FROM schema_version'));
    expect(rawRows(copy, 'SELECT * FROM settings')).toEqual(rawRows(fresh, 'SELECT * FROM settings'));
    expect(rawRows(copy, 'SELECT * FROM pragma_foreign_keys, pragma_recursive_triggers')).toEqual(
      rawRows(fresh, 'SELECT * FROM pragma_foreign_keys, pragma_recursive_triggers'),
    );
  });

  it.each([8, 9] as const)('brings a farm at version %i with data to the same schema as a new farm', async (version) => {
    const db = await fixtureAt(version);
    const before = rawRows(db, 'SELECT id, code, zone_id, dam_id FROM animals ORDER BY id');
    const spy = counting(db);
    expect(await migrate(spy.db)).toBe(10);

    expect(spy.batches).toEqual([...(version === 8 ? [2] : []), 120, afterMigrations.length]);
    expect(versionRows(db)).toEqual([10]);
    const fresh = await emptyDb();
    await migrate(fresh);
    expect(schemaOf(db)).toEqual(schemaOf(fresh));

    expect(rawRows(db, 'SELECT id, code, zone_id, dam_id FROM animals ORDER BY id')).toEqual(before);
    expect(rawRows(db, 'SELECT zone_name FROM treatments')).toEqual([{ zone_name: version === 9 ? 'Nord' : null }]);
    expect(rawRows(db, 'PRAGMA foreign_key_check')).toEqual([]);
  });

  it('gives every existing row its own uid and each table one mtime, without tombstones', async () => {
    const db = await fixtureAt(9);
    await migrate(db);
    const uids: unknown[] = [];
    for (const table of syncedTables) {
      const rows = rawRows(db, `SELECT uid, mtime FROM ${table}`);
      expect(rows.length, table).toBeGreaterThan(0);
      for (const row of rows) expect(row.uid, table).toMatch(/^[0-9a-f]{32}$/);
      expect(new Set(rows.map((r) => r.mtime)).size, table).toBe(1);
      expect(rows[0]?.mtime, table).toEqual(expect.any(Number));
      uids.push(...rows.map((r) => r.uid));
    }
    expect(new Set(uids).size).toBe(uids.length);
    expect(rawRows(db, 'SELECT COUNT(*) AS n FROM settings WHERE mtime IS NULL')).toEqual([{ n: 0 }]);
    expect(rawRows(db, 'SELECT COUNT(*) AS n FROM sync_tombstones')).toEqual([{ n: 0 }]);
  });

  it('replaces the update triggers of a farm already at version 10', async () => {
    const db = await emptyDb();
    await runMigrations(db, migrations);
    const future = 4_102_444_800_000;
    db.raw.run(`INSERT INTO zones (name, uid, mtime) VALUES ('Nord', 'zn', ${future})`);
    await migrate(db);
    db.raw.run("UPDATE zones SET name = 'Sud'");
    expect(rawRows(db, 'SELECT name, mtime FROM zones')).toEqual([{ name: 'Sud', mtime: future + 1 }]);
    const fresh = await emptyDb();
    await migrate(fresh);
    expect(schemaOf(db)).toEqual(schemaOf(fresh));
  });

  it('runs nothing on a farm already at version 10', async () => {
    const db = await emptyDb();
    await migrate(db);
    const schema = schemaOf(db);
    const spy = counting(db);
    expect(await migrate(spy.db)).toBe(10);
    expect(spy.batches).toEqual([afterMigrations.length]);
    expect(schemaOf(db)).toEqual(schema);
  });

  it('leaves a farm of a later version untouched', async () => {
    const db = await emptyDb();
    db.raw.exec('CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (12);');
    const schema = schemaOf(db);
    const spy = counting(db);
    expect(await migrate(spy.db)).toBe(12);
    expect(spy.batches).toEqual([]);
    expect(schemaOf(db)).toEqual(schema);
    expect(versionRows(db)).toEqual([12]);
  });

  it('keeps the versions applied before a failing one, and resumes there', async () => {
    const db = await emptyDb();
    const broken: Migration = { version: 3, script: '', statements: ['CREATE TABLE extra (x)', 'CREATE TABLE extra (y)'] };
    await expect(runMigrations(db, [migrations[0]!, migrations[1]!, broken])).rejects.toBe('table extra already exists');
    expect(versionRows(db)).toEqual([2]);
    expect(columnsOf(db, 'animals')).toMatch(/is_breeder INTEGER$/);
    expect(names(db, 'table')).not.toContain('extra');

    const spy = counting(db);
    expect(await runMigrations(spy.db, [migrations[0]!, migrations[1]!, { ...broken, statements: ['CREATE TABLE extra (x)'] }])).toBe(3);
    expect(spy.batches).toEqual([2]);
  });

  it('rolls the whole sync layer back when it fails near its end', async () => {
    const db = await fixtureAt(9);
    // Takes the name of the last uid index, so the 116th statement fails.
    db.raw.run('CREATE INDEX idx_zones_uid ON zones(name)');
    const schema = schemaOf(db);
    await expect(migrate(db)).rejects.toBe('index idx_zones_uid already exists');
    expect(versionRows(db)).toEqual([9]);
    expect(schemaOf(db)).toEqual(schema);
    expect(columnsOf(db, 'animals')).not.toContain('uid');

    db.raw.run('DROP INDEX idx_zones_uid');
    expect(await migrate(db)).toBe(10);
  });

  it.each<[string, string]>([
    ['SELECT * FROM lambings WHERE ewe_id = 1', 'idx_lambings_ewe'],
    ['SELECT * FROM sales WHERE animal_id = 1', 'idx_sales_animal'],
    ['SELECT * FROM treatment_animals WHERE animal_id = 1', 'idx_treatment_animals_animal'],
    ["SELECT SUM(amount) FROM incomes WHERE date >= '2025-01-01'", 'idx_incomes_date'],
    ['SELECT * FROM weights WHERE animal_id = 1', 'idx_weights_animal'],
  ])('lets a large farm look up %s by an index', async (sql, index) => {
    const db = await emptyDb();
    await migrate(db);
    const plan = rawRows(db, `EXPLAIN QUERY PLAN ${sql}`).map((r) => String(r.detail));
    expect(plan.join('\n')).toContain(index);
  });
});

describe('schema rules', () => {
  async function farm(): Promise<BrowserDb> {
    const db = await emptyDb();
    await migrate(db);
    db.raw.exec(`
      INSERT INTO animals (id, code, sex, origin, entry_date, ear_tag) VALUES (1, 'S-0001', 'F', 'initial', '2024-01-01', 'MA-1');
      INSERT INTO animals (id, code, sex, origin, entry_date) VALUES (2, 'S-0002', 'M', 'initial', '2024-01-01');
      INSERT INTO weights (animal_id, date, kg) VALUES (2, '2024-02-01', 40);
    `);
    return db;
  }

  const animal = (code: string, extra = '') =>
    `INSERT INTO animals (code, sex, origin, entry_date${extra ? ', ' + extra.split('=')[0] : ''}) VALUES ('${code}', 'F', 'initial', '2024-01-01'${extra ? ', ' + extra.split('=')[1] : ''})`;

  it.each<[string, string[], string | null]>([
    ['animals without ear tag', [animal('S-0003'), animal('S-0004')], null],
    ['a second animal with the same ear tag', [animal('S-0003', "ear_tag='MA-1'")], 'UNIQUE constraint failed: animals.ear_tag'],
    ['a second animal with the same code', [animal('S-0001')], 'UNIQUE constraint failed: animals.code'],
    ['treatment types differing in ASCII case', ["INSERT INTO treatment_types (name) VALUES ('Vaccin A')", "INSERT INTO treatment_types (name) VALUES ('vaccin a')"], 'UNIQUE constraint failed: treatment_types.name'],
    ['treatment types differing in a non-ASCII letter case', ["INSERT INTO treatment_types (name) VALUES ('É')", "INSERT INTO treatment_types (name) VALUES ('é')"], null],
    ['zones differing in case', ["INSERT INTO zones (name) VALUES ('Nord')", "INSERT INTO zones (name) VALUES ('nord')"], null],
    ['feed types differing in case', ["INSERT INTO feed_types (name) VALUES ('Orge')", "INSERT INTO feed_types (name) VALUES ('orge')"], null],
    ['the status lost', [animal('S-0003', "status='lost'")], 'CHECK constraint failed'],
    ['the sex f', ["INSERT INTO animals (code, sex, origin, entry_date) VALUES ('S-0003', 'f', 'initial', '2024-01-01')"], 'CHECK constraint failed'],
    ['deleting an animal that has weights', ['DELETE FROM animals WHERE id = 2'], null],
    ['deleting an animal that was sold', ["INSERT INTO sales (animal_id, date) VALUES (1, '2024-05-01')", 'DELETE FROM animals WHERE id = 1'], 'FOREIGN KEY constraint failed'],
    ['deleting a ewe that lambed', ["INSERT INTO lambings (ewe_id, date) VALUES (1, '2024-05-01')", 'DELETE FROM animals WHERE id = 1'], 'FOREIGN KEY constraint failed'],
    ['deleting a mother', [animal('S-0003', 'dam_id=1'), 'DELETE FROM animals WHERE id = 1'], 'FOREIGN KEY constraint failed'],
    [
      'deleting a treated animal',
      ["INSERT INTO treatment_types (id, name) VALUES (1, 'V')", "INSERT INTO treatments (id, date, type_id) VALUES (1, '2024-05-01', 1)", 'INSERT INTO treatment_animals VALUES (1, 1, NULL, NULL)', 'DELETE FROM animals WHERE id = 1'],
      'FOREIGN KEY constraint failed',
    ],
  ])('%s', async (_name, statements, failure) => {
    const db = await farm();
    const run = db.batch(statements.map((sql) => ({ sql })));
    if (failure === null) await expect(run).resolves.toHaveLength(statements.length);
    else await expect(run).rejects.toMatch(new RegExp(`^${failure.replace(/[.()]/g, '\\$&')}`));
  });

  it('deletes the weights with their animal', async () => {
    const db = await farm();
    await db.execute('DELETE FROM animals WHERE id = 2');
    expect(rawRows(db, 'SELECT COUNT(*) AS n FROM weights')).toEqual([{ n: 0 }]);
  });
});
