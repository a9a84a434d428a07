// Parity with the desktop host's SQL bridge: the same calls through a real
// harvel-devhost (its db_execute, db_select and db_batch) and through sql.js
// must give the same schema, values and error texts. The host is the reference.
// The command map and the host's bridge hold the same names, and the front
// end's copy of the host's failure texts is the host's.
import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import type { HostCommand } from '../../host/commands';
import { invoke } from '../../host/invoke';
import { HOST_TEXTS } from '../../shared/i18n/textsFromHost';
import { bridgeToDevhost } from '../bridgeDevhost';
import { devhostBinary } from '../devhost';
import { browserDb } from './browserDb';
import { DomainError } from '../../data/domainError';
import type { FarmDb, SqlParam, Stmt } from '../../data/farmDb';
import { hostDb } from '../../data/hostDb';
import { migrate } from '../../data/migrate';
import { FarmRepository } from '../../data/repository';

const binary = devhostBinary();
const TODAY = '2025-06-15';

let farms = 0;

/** A new empty farm on the host, opened, and a FarmDb over the bridge. */
async function hostFarm(): Promise<FarmDb> {
  const id = await invoke('add_farm', { name: `parity ${++farms}` });
  await invoke('open_farm', { id });
  return hostDb();
}

type Engine = [name: string, open: () => Promise<FarmDb>];
const engines: Engine[] = [
  ['host', hostFarm],
  ['browserDb', () => browserDb()],
];

/** Runs `run` on a fresh database of each engine. */
async function onBoth<T>(run: (db: FarmDb) => Promise<T>): Promise<{ host: T; browserDb: T }> {
  const [host, browser] = [await run(await engines[0]![1]()), await run(await engines[1]![1]())];
  return { host, browserDb: browser };
}

type Outcome = { value: unknown } | { error: unknown };

async function attempt(call: Promise<unknown>): Promise<Outcome> {
  try {
    return { value: await call };
  } catch (error) {
    return { error };
  }
}

/** Rows as member lists, so that member order and -0 are compared too. */
async function entries(db: FarmDb, sql: string, params: SqlParam[] = []): Promise<[string, unknown][][]> {
  return (await db.select(sql, params)).map((row) => Object.entries(row));
}

describe.skipIf(binary.missing)(
  binary.missing ? `parity with the host (skipped: ${binary.missing})` : 'parity with the host',
  () => {
    bridgeToDevhost(binary.path);

    it('the migration batches give the same sqlite_master on both engines', async () => {
      const schema = await onBoth(async (db) => {
        expect(await migrate(db)).toBeGreaterThan(0);
        return {
          master: await db.select('SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name'),
          version: await db.select('SELECT version FROM schema_version'),
        };
      });
      expect(schema.host.master.length).toBeGreaterThan(20);
      expect(schema.host).toEqual(schema.browserDb);
    });

    describe('"UNIQUE constraint failed: animals.ear_tag" reaches mapUniqueError from the host', () => {
      const cases: [string, (repo: FarmRepository) => Promise<unknown>][] = [
        ['addInitialAnimals', (r) => r.addInitialAnimals({ sex: 'F', ear_tag: 'A7' })],
        ['updateAnimal', (r) => r.updateAnimal(1, { sex: 'F', ear_tag: 'A7' })],
        ['buyAnimal', (r) => r.buyAnimal({ animal: { sex: 'F', ear_tag: 'A7' }, price: 10, date: TODAY })],
        ['recordBirth', (r) => r.recordBirth({ eweId: 1, date: TODAY, lambs: [{ sex: 'F', alive: true, ear_tag: 'A7' }] })],
      ];
      it.each(engines)('%s', async (_engine, open) => {
        const db = await open();
        await migrate(db);
        const failures: unknown[] = [];
        // Notes what the engine rejects with before the repository maps it.
        const watched: FarmDb = {
          execute: (sql, params) => db.execute(sql, params),
          select: (sql, params) => db.select(sql, params),
          batch: (stmts) => db.batch(stmts).catch((error: unknown) => {
            failures.push(error);
            throw error;
          }),
        };
        const repo = new FarmRepository(watched, { today: () => TODAY });
        await repo.addInitialAnimals({ sex: 'F', birth_date: '2020-01-01' });
        await repo.addInitialAnimals({ sex: 'M', ear_tag: 'A7' });
        const before = await counts(db);
        for (const [name, call] of cases) {
          failures.length = 0;
          await expect(call(repo), name).rejects.toEqual(new DomainError('ear_tag_taken'));
          expect(failures, name).toEqual(['UNIQUE constraint failed: animals.ear_tag']);
          expect(await counts(db), name).toEqual(before);
        }
        expect(await repo.nextCodes(1)).toEqual(['S-0003']);
      });
    });

    describe('a code from another copy too large to count never stops new animals', () => {
      it.each(engines)('%s', async (_engine, open) => {
        const db = await open();
        await migrate(db);
        const repo = new FarmRepository(db, { today: () => TODAY });
        for (const code of ['S-0002', 'S-99999999999999999999', 'S-9007199254740993']) {
          await db.execute("INSERT INTO animals (code, sex, origin, entry_date) VALUES (?, 'F', 'initial', '2024-01-01')", [code]);
        }
        await repo.addInitialAnimals({ sex: 'F' }, 2);
        await repo.addInitialAnimals({ sex: 'M' }, 2);
        await repo.buyAnimal({ animal: { sex: 'F' }, price: 10, date: TODAY });
        const codes = await db.select<{ code: string }>("SELECT code FROM animals WHERE origin != 'initial' OR id > 3 ORDER BY id");
        expect(codes.map((row) => row.code)).toEqual(['S-0003', 'S-0004', 'S-0005', 'S-0006', 'S-0007']);
      });
    });

    describe('$ref resolution, value mapping and error texts match db_batch', () => {
      const insert = (param: SqlParam): Stmt => ({ sql: 'INSERT INTO t (v) VALUES (?)', params: [param] });
      /** Stores one parameter and reads back its SQL type and value. */
      const stored = (param: SqlParam) => async (db: FarmDb) => {
        await db.execute('INSERT INTO t (v) VALUES (?)', [param]);
        // hex() of text shows every byte; of a REAL it would show the engine's own number format.
        return entries(db, "SELECT typeof(v) AS type, v, CASE typeof(v) WHEN 'text' THEN hex(v) END AS hex FROM t");
      };
      /** Three inserts (ids 41 to 43), statement `at` carrying `param`; gives the stored values. */
      const referenced = (param: SqlParam, at: number) => async (db: FarmDb) => {
        await db.execute('INSERT INTO t (id, v) VALUES (40, NULL)');
        const results = await db.batch([0, 1, 2].map((i) => insert(i === at ? param : 'x')));
        return { results, rows: await entries(db, 'SELECT id, v FROM t WHERE id > 40') };
      };
      const selected = (sql: string) => (db: FarmDb) => entries(db, sql);
      const batchThenRows = (stmts: Stmt[]) => async (db: FarmDb) => [
        await attempt(db.batch(stmts)),
        await entries(db, 'SELECT id, v FROM t'),
      ];

      const cases: [string, (db: FarmDb) => Promise<unknown>][] = [
        // Parameters
        ['true and false', (db) => db.batch([insert(true), insert(false)]).then(() => entries(db, 'SELECT typeof(v), v FROM t'))],
        ['a whole number above 32 bits', stored(2 ** 40)],
        ['the lowest 64-bit integer', stored(-(2 ** 63))],
        ['2^63, past the 64-bit range', stored(2 ** 63)],
        ['2^64', stored(2 ** 64)],
        ['1e20', stored(1e20)],
        ['a fraction', stored(1.5)],
        ['a small fraction', stored(1e-7)],
        ['NaN', stored(NaN)],
        ['-Infinity', stored(-Infinity)],
        ['undefined', stored(undefined)],
        ['null', stored(null)],
        ['text with accents and a sheep', stored('Béliers 🐑')],
        ['text with a NUL inside', stored('a\u0000b')],
        ['an empty string', stored('')],
        ['2^62, sent as the digits 4611686018427388000', stored(2 ** 62)],
        ['a lone surrogate', stored('ab\ud800')],
        ['a lone surrogate inside an object', stored({ s: '\udc00' })],
        ['a lone surrogate in a key', stored({ ['\ud800']: 1 })],
        ['a lone surrogate in the statement', (db) => attempt(db.select("SELECT '\ud800' AS s"))],
        ['an object, keys sorted, nested', stored({ b: 1, a: [1, { d: 2, c: null }], skip: undefined })],
        ['an array with holes and non-finite numbers', stored([NaN, undefined, 'x', true, null, -Infinity])],
        ['keys in byte order', stored({ z: 1, é: 2, '😀': 3, '\uff21': 4, A: 5, '10': 6, '9': 7, '': 8 })],
        ['numbers inside an object', stored({ a: 1e20, b: 1e-7, c: 2.5e-5, d: 0.5, e: 2 ** 64, f: -1e20, g: 2 ** 63, h: 1e21, i: 123.456, j: -0, k: 1e-4 })],
        ['control characters inside an object', stored({ s: 'a\u0001\b\t\n\f\r"\\/\u007f\u2028' })],
        ['a byte array', stored(new Uint8Array([1, 2, 250]) as unknown as SqlParam)],
        ['a date', stored(new Date(Date.UTC(2025, 5, 15, 8, 30)) as unknown as SqlParam)],
        ['a date inside an object', stored({ at: new Date(Date.UTC(2025, 5, 15)) })],
        ['a map and a function inside an object', stored({ m: new Map([[1, 2]]), f: () => 1, n: 1 } as unknown as SqlParam)],
        ['a $ref outside a batch', stored({ $ref: 0 })],
        // Batch references
        ['{$ref: 0} in statement 1', referenced({ $ref: 0 }, 1)],
        ['{$ref: 1} in statement 2', referenced({ $ref: 1 }, 2)],
        ['other members play no part', referenced({ $ref: 0, note: 'x' }, 2)],
        ['a reference to itself', referenced({ $ref: 1 }, 1)],
        ['a reference past the batch', referenced({ $ref: 5 }, 2)],
        ['{$ref: -0}', referenced({ $ref: -0 }, 1)],
        ['{$ref: -1}', referenced({ $ref: -1 }, 1)],
        ['{$ref: 0.5}', referenced({ $ref: 0.5 }, 1)],
        ['{$ref: "0"}', referenced({ $ref: '0' } as unknown as SqlParam, 1)],
        ['{$ref: 2^63}', referenced({ $ref: 2 ** 63 }, 1)],
        ['{$ref: 1e20}', referenced({ $ref: 1e20 }, 1)],
        ['{$ref: null}', referenced({ $ref: null } as unknown as SqlParam, 1)],
        [
          'a reference to an update',
          (db) =>
            db.batch([insert('a'), { sql: "UPDATE t SET v = 'b'" }, insert({ $ref: 1 })]).then(() => entries(db, 'SELECT id, v FROM t')),
        ],
        // Results
        ['integer, real and negative zero', selected('SELECT 7 AS i, 2.5 AS r, -0.0 AS z, 0.1 + 0.2 AS s')],
        ['64-bit integers', selected('SELECT 9223372036854775807 AS max, -9223372036854775808 AS min, 9007199254740993 AS odd')],
        ['infinite and undefined REAL', selected('SELECT 9e999 AS r, -9e999 AS s, 0.0 / 0 AS n')],
        ['BLOBs as their size', selected("SELECT x'010203' AS b, x'' AS e, zeroblob(70000) AS z")],
        ['invalid UTF-8, short', selected("SELECT CAST(x'ff61' AS TEXT) AS a, CAST(x'c3' AS TEXT) AS b, CAST(x'e28261' AS TEXT) AS c, CAST(x'eda080' AS TEXT) AS d, CAST(x'c0af' AS TEXT) AS e, CAST(x'f4908080' AS TEXT) AS f")],
        ['invalid UTF-8, long', selected("SELECT CAST(x'6162636465666768696a6b6c6d6e6f70ff61c3e28261eda080c0aff4908080f09f' AS TEXT) AS s")],
        ['a NUL inside a result text', selected("SELECT CAST(x'610062' AS TEXT) AS s, 'x' || char(0) || 'y' AS t")],
        ['member order and repeated names', selected('SELECT 1 AS zeta, 2 AS alpha, 3 AS alpha, 4 AS "10", 5 AS "9"')],
        ['member order beyond the first plane', selected('SELECT 1 AS "😀", 2 AS "Ａ", 3 AS "é", 4 AS "z"')],
        ['a list of ids through json_each', selected("SELECT value, typeof(value) AS type FROM json_each('[3,1,3]')")],
        ['a column named __proto__', (db) => db.select('SELECT 1 AS "__proto__", 2 AS b').then((rows) => rows.map((r) => [Object.keys(r), Object.getPrototypeOf(r) === Object.prototype, Object.getOwnPropertyDescriptor(r, '__proto__')?.value]))],
        ['change counts and row ids', async (db) => [
          await db.execute("INSERT INTO t (v) VALUES ('a')"),
          await db.execute("INSERT INTO t (v) VALUES ('b')"),
          await db.execute('UPDATE t SET v = v'),
          await db.execute('CREATE TABLE u (x)'),
          await db.execute(''),
          await db.execute('-- nothing'),
          await db.batch([]),
          await db.execute('INSERT INTO t (id, v) VALUES (9007199254740993, 1)'),
        ]],
        // Error texts
        ['no such table', (db) => attempt(db.select('SELECT * FROM nowhere'))],
        ['no such column', (db) => attempt(db.execute('UPDATE t SET w = 1'))],
        ['a syntax error', (db) => attempt(db.select(' \n SELEC 1'))],
        ['an unrecognized token', (db) => attempt(db.select("SELECT 'a"))],
        ['no such column in a query', (db) => attempt(db.select('SELECT x FROM t'))],
        ['a table that exists', (db) => attempt(db.execute('CREATE TABLE t (x)'))],
        ['an unfinished statement', (db) => attempt(db.select('SELECT ('))],
        ['a NOT NULL failure rolls the batch back', (db) => db.execute('CREATE TABLE n (v TEXT NOT NULL)').then(() => batchThenRows([insert('first'), { sql: 'INSERT INTO n VALUES (?)', params: [null] }])(db))],
        ['a UNIQUE failure', batchThenRows([{ sql: 'INSERT INTO t (id, v) VALUES (1, ?)', params: ['a'] }, { sql: 'INSERT INTO t (id, v) VALUES (1, ?)', params: ['b'] }])],
        ['a CHECK failure', (db) => db.execute('CREATE TABLE c (v INTEGER CHECK (v > 0))').then(() => attempt(db.execute('INSERT INTO c VALUES (-1)')))],
        ['a named CHECK failure', (db) => db.execute('CREATE TABLE c (v INTEGER CONSTRAINT positive CHECK (v > 0))').then(() => attempt(db.execute('INSERT INTO c VALUES (-1)')))],
        ['a FOREIGN KEY failure', (db) => db.execute('CREATE TABLE k (t_id INTEGER REFERENCES t(id))').then(() => batchThenRows([insert('a'), { sql: 'INSERT INTO k VALUES (99)' }])(db))],
        ['a trigger that raises', (db) => db.execute("CREATE TRIGGER no_x BEFORE INSERT ON t WHEN NEW.v = 'x' BEGIN SELECT RAISE(ABORT, 'x refused'); END").then(() => batchThenRows([insert('a'), insert('x')])(db))],
        ['two statements', async (db) => [
          await attempt(db.execute("INSERT INTO t (v) VALUES (1); INSERT INTO t (v) VALUES (2)")),
          await attempt(db.select('SELECT 1; ;')),
          await attempt(db.batch([insert('a'), { sql: 'DELETE FROM t; DELETE FROM t' }])),
          await entries(db, 'SELECT v FROM t'),
        ]],
        ['trailing semicolons and comments', (db) => db.execute("INSERT INTO t (v) VALUES (1); -- done\n/* really */ ").then(() => entries(db, 'SELECT v FROM t'))],
        ['parameter counts', async (db) => [
          await attempt(db.select('SELECT ? AS a, ? AS b', [1])),
          await attempt(db.execute('INSERT INTO t (id, v) VALUES (?, ?)', [1, 2, 3, 4, 5])),
          await attempt(db.batch([{ sql: 'INSERT INTO t (id, v) VALUES (?, ?)', params: [] }])),
          await attempt(db.select('SELECT ?3 AS c, ?1 AS a', ['a', 'b', 'c'])),
          await attempt(db.select('SELECT :x AS x, ?2 AS y', ['a', 'b'])),
          await attempt(db.select('SELECT 1 AS one', [7])),
          await attempt(db.execute('', [7])),
        ]],
        ['a query through execute', async (db) => [
          await attempt(db.execute('SELECT 1')),
          await attempt(db.execute('PRAGMA foreign_keys')),
          await attempt(db.batch([insert('a'), { sql: 'SELECT 1' }])),
          await entries(db, 'SELECT v FROM t'),
        ]],
        ['a change that answers rows through execute', async (db) => [
          await db.execute("INSERT INTO t (v) VALUES ('kept')"),
          await attempt(db.execute("INSERT INTO t (v) VALUES ('r') RETURNING id")),
          await attempt(db.execute("UPDATE t SET v = 'u' RETURNING v")),
          await attempt(db.execute("WITH n(v) AS (SELECT 'w') INSERT INTO t (v) SELECT v FROM n RETURNING v")),
          await attempt(db.execute("DELETE FROM t WHERE v = 'none' RETURNING v")),
          await attempt(db.batch([insert('a'), { sql: "INSERT INTO t (v) VALUES ('r') RETURNING id" }])),
          await entries(db, 'SELECT v FROM t'),
        ]],
        ['a change through select', (db) => db.execute("INSERT INTO t (v) VALUES ('a'), ('b')").then(async () => [await db.select("DELETE FROM t WHERE v = 'a'"), await entries(db, 'SELECT v FROM t')])],
        ...['COMMIT', 'END', 'EXPLAIN BEGIN', 'EXPLAIN QUERY PLAN COMMIT', 'BEGIN', 'ROLLBACK', 'SAVEPOINT s', 'RELEASE s', 'ROLLBACK TO s', '  /* c */ commit transaction'].map(
          (sql): [string, (db: FarmDb) => Promise<unknown>] => [`${sql.trim()} inside a batch`, batchThenRows([insert('a'), { sql }, insert('b')])],
        ),
        ['transaction control, attached files and VACUUM outside a batch', async (db) => [
          ...(await Promise.all(
            ['BEGIN', 'COMMIT', 'SAVEPOINT s', 'RELEASE s', "ATTACH ':memory:' AS x", 'DETACH x', 'VACUUM', "VACUUM INTO 'x.db'"].flatMap(
              (sql) => [attempt(db.execute(sql)), attempt(db.select(sql))],
            ),
          )),
          await attempt(db.batch([insert('a')])),
          await entries(db, 'SELECT v FROM t'),
        ]],
        ['safety pragmas set, then read', async (db) => [
          ...(await Promise.all(
            ['PRAGMA journal_mode=OFF', 'PRAGMA synchronous=OFF', 'PRAGMA foreign_keys=OFF', 'PRAGMA writable_schema=ON', 'PRAGMA main.foreign_keys(0)'].flatMap(
              (sql) => [attempt(db.execute(sql)), attempt(db.select(sql)), attempt(db.batch([insert('a'), { sql }]))],
            ),
          )),
          await db.select('PRAGMA foreign_keys'),
          await entries(db, 'SELECT v FROM t'),
        ]],
        ['foreign keys on, recursive triggers off', selected('SELECT * FROM pragma_foreign_keys, pragma_recursive_triggers')],
        ['pragmas the front end does not use', async (db) => [
          ...(await Promise.all(
            [
              'PRAGMA hard_heap_limit=1000000', 'PRAGMA hard_heap_limit', 'PRAGMA soft_heap_limit = 1000', 'PRAGMA max_page_count=1',
              "PRAGMA temp_store_directory = '/tmp'", 'PRAGMA cache_size=1', 'PRAGMA temp_store=MEMORY', 'PRAGMA "Journal_Mode"',
              'PRAGMA no_such_pragma', 'SELECT * FROM pragma_hard_heap_limit', 'SELECT * FROM pragma_cache_size',
            ].flatMap((sql) => [attempt(db.execute(sql)), attempt(db.select(sql)), attempt(db.batch([insert('a'), { sql }]))]),
          )),
          await entries(db, 'SELECT v FROM t'),
        ]],
        ['pragmas the front end uses', async (db) => [
          await db.execute('CREATE TABLE c (t_id INTEGER REFERENCES t(id))'),
          await db.batch([{ sql: 'PRAGMA defer_foreign_keys = ON' }, { sql: 'INSERT INTO c VALUES (7)' }, { sql: "INSERT INTO t (id, v) VALUES (7, 'p')" }]),
          ...(await Promise.all(
            [
              'PRAGMA foreign_keys', 'PRAGMA recursive_triggers', 'PRAGMA table_info(t)', "SELECT name, pk FROM pragma_table_info('c')",
              'PRAGMA foreign_key_list(c)', 'PRAGMA foreign_key_check', 'PRAGMA integrity_check', 'PRAGMA defer_foreign_keys',
            ].map((sql) => attempt(entries(db, sql))),
          )),
        ]],
        ['fts3_tokenizer refused, and the engine carries on', async (db) => [
          await attempt(db.select("SELECT fts3_tokenizer('evil', X'4141414141414141')")),
          await attempt(db.select("SELECT fts3_tokenizer('evil', ?)", ['AAAAAAAA'])),
          await attempt(db.execute('CREATE VIRTUAL TABLE temp.f USING fts3(x, tokenize=evil)')),
          await attempt(db.select("SELECT fts3_tokenizer('simple') AS p")),
          await attempt(db.batch([insert('a'), { sql: 'INSERT INTO t (v) SELECT fts3_tokenizer(?)', params: ['simple'] }])),
          await db.execute("INSERT INTO t (v) VALUES ('after')"),
          await entries(db, 'SELECT v FROM t'),
        ]],
      ];

      it.each(cases)('%s', async (_name, run) => {
        const outcomes = await onBoth(async (db) => {
          await db.execute('CREATE TABLE t (id INTEGER PRIMARY KEY, v)');
          return attempt(run(db));
        });
        expect(outcomes.browserDb).toEqual(withoutErrorOffset(outcomes.host));
      });
    });

    it("every name of the command map reaches the host, and the host answers no name the map lacks", async () => {
      const { base, key } = globalThis.__HARVEL_IPC__!;
      const answers: [string, number, string][] = [];
      for (const name of Object.keys(COMMAND_MAP_NAMES)) {
        // Empty arguments: each command refuses them or does something harmless.
        const res = await fetch(`${base}/ipc/${encodeURIComponent(name)}`, {
          method: 'POST',
          headers: { 'content-type': 'application/json', 'x-harvel-key': key },
          body: '{}',
        });
        answers.push([name, res.status, await res.text()]);
      }
      const unknown = answers.filter(
        ([name, status, body]) => status === 403 || body === JSON.stringify(`Command ${name} not found`),
      );
      expect(unknown).toEqual([]);

      const hostNames = execFileSync(binary.path, ['--bridge-names'], { encoding: 'utf8' }).split('\n').filter(Boolean);
      expect(hostNames.length).toBeGreaterThan(20);
      expect([...hostNames].sort()).toEqual(Object.keys(COMMAND_MAP_NAMES).sort());
    });

    it('the failure texts the front end words are the host\'s, name for name', () => {
      const printed = execFileSync(binary.path, ['--error-texts'], { encoding: 'utf8' });
      const host = Object.fromEntries(
        printed
          .split('\n')
          .filter(Boolean)
          .map((line) => [line.slice(0, line.indexOf('\t')), line.slice(line.indexOf('\t') + 1)]),
      );
      expect(host).toEqual(HOST_TEXTS);
    });
  },
);

/** Every name of the command map; the type check keeps this list and the map the same. */
const COMMAND_MAP_NAMES = {
  db_execute: true,
  db_select: true,
  db_batch: true,
  list_farms: true,
  add_farm: true,
  rename_farm: true,
  open_farm: true,
  close_farm: true,
  backup_now: true,
  list_backups: true,
  restore_backup: true,
  get_paths: true,
  set_external_dir: true,
  list_farm_backups: true,
  restore_farm_backup: true,
  sync_export: true,
  sync_export_bytes: true,
  sync_peek: true,
  sync_import: true,
  sync_import_bytes: true,
  sync_merge_site_copy: true,
  token_get: true,
  token_set: true,
  token_clear: true,
  'plugin:dialog|open': true,
  'plugin:dialog|save': true,
  'plugin:dialog|message': true,
} as const satisfies Record<HostCommand, true>;

/**
 * The host's text of a statement that fails to prepare ends with where it
 * failed; sql.js has no way to give that place (its build does not export
 * sqlite3_error_offset), so that ending alone is left out of the comparison.
 */
function withoutErrorOffset(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(withoutErrorOffset);
  if (value === null || typeof value !== 'object') return value;
  return Object.fromEntries(
    Object.entries(value).map(([key, member]) => [
      key,
      key === 'error' && typeof member === 'string' ? member.replace(/ in [\s\S]* at offset \d+$/, '') : withoutErrorOffset(member),
    ]),
  );
}

/** Row counts of every table, to show that a refused operation wrote nothing. */
async function counts(db: FarmDb): Promise<Record<string, unknown>> {
  const tables = await db.select<{ name: string }>("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  const out: Record<string, unknown> = {};
  for (const { name } of tables) out[name] = (await db.select(`SELECT COUNT(*) AS n FROM "${name}"`))[0]?.n;
  return out;
}
