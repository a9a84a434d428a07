import { beforeEach, describe, expect, it, vi } from 'vitest';
import { browserDb, SELECT_WRITES, type BrowserDb } from './browserDb';
import type { SqlParam } from '../../data/farmDb';
import { emptyDb, rows as rawRows } from '../farm';

let db: BrowserDb;

beforeEach(async () => {
  db = await emptyDb();
  db.raw.run('CREATE TABLE t (id INTEGER PRIMARY KEY, v)');
});

async function stored(param: SqlParam): Promise<{ type: unknown; v: unknown }> {
  const { lastInsertId } = await db.execute('INSERT INTO t (v) VALUES (?)', [param]);
  const [row] = rawRows(db, `SELECT typeof(v) AS type, v FROM t WHERE id = ${lastInsertId}`);
  return { type: row?.type, v: row?.v };
}

describe('parameter mapping', () => {
  it.each<[string, SqlParam, string, unknown]>([
    ['true', true, 'integer', 1],
    ['false', false, 'integer', 0],
    ['a small whole number', 42, 'integer', 42],
    ['a whole number above 32 bits', 2 ** 40, 'integer', 2 ** 40],
    ['the lowest 64-bit integer, whose JSON digits fall below the range', -(2 ** 63), 'real', -(2 ** 63)],
    ['2^62, bound as the digits it is sent as', 2 ** 62, 'integer', 4611686018427388000],
    ['the highest safe integer', Number.MAX_SAFE_INTEGER, 'integer', Number.MAX_SAFE_INTEGER],
    ['a whole number past the 64-bit range', 2 ** 63, 'real', 2 ** 63],
    ['a fraction', 1.5, 'real', 1.5],
    ['NaN', NaN, 'null', null],
    ['Infinity', Infinity, 'null', null],
    ['undefined', undefined, 'null', null],
    ['a string', 'Sardi', 'text', 'Sardi'],
    ['an object, keys sorted', { b: 1, a: [1, { d: 2, c: null }], skip: undefined }, 'text', '{"a":[1,{"c":null,"d":2}],"b":1}'],
    ['an array with holes and non-finite numbers', [NaN, undefined, 'x', true], 'text', '[null,null,"x",true]'],
    ['a $ref outside a batch', { $ref: 0 }, 'text', '{"$ref":0}'],
    ['a date as its JSON text', new Date(Date.UTC(2025, 5, 15)) as unknown as SqlParam, 'text', '2025-06-15T00:00:00.000Z'],
    ['a date inside an object', { at: new Date(Date.UTC(2025, 5, 15)) }, 'text', '{"at":"2025-06-15T00:00:00.000Z"}'],
    ['keys in UTF-8 byte order', { '😀': 1, '\uff21': 2, é: 3, z: 4 }, 'text', '{"z":4,"é":3,"Ａ":2,"😀":1}'],
    [
      'numbers inside an object as the host writes them back',
      { a: 1e20, b: 1e-7, c: 2.5e-5, d: 1e-4, e: 2 ** 64, f: -1e20, g: 2 ** 63, h: 1e21, i: 123.456, j: -(2 ** 63) },
      'text',
      '{"a":1e+20,"b":1e-07,"c":2.5e-05,"d":0.0001,"e":1.8446744073709552e+19,"f":-1e+20,"g":9223372036854776000,"h":1e+21,"i":123.456,"j":-9.223372036854776e+18}',
    ],
  ])('%s', async (_name, param, type, v) => {
    expect(await stored(param)).toEqual({ type, v });
  });

  it('binds a byte array as the JSON array of its numbers', async () => {
    expect(await stored(new Uint8Array([1, 2, 250]) as unknown as SqlParam)).toEqual({ type: 'text', v: '[1,2,250]' });
  });

  // A missing element reaches the host as JSON null.
  it.each(['execute', 'select', 'batch'] as const)('binds a missing element as NULL through %s', async (op) => {
    const sql = 'INSERT INTO t (id, v) VALUES (?, ?)';
    const params = new Array<SqlParam>(2);
    params[0] = 5;
    if (op === 'select') {
      // A select only reads: the same values, given back.
      expect(await db.select('SELECT ? AS id, typeof(?) AS type', params)).toEqual([{ id: 5, type: 'null' }]);
      return;
    }
    if (op === 'batch') await db.batch([{ sql, params }]);
    else await db[op](sql, params);
    expect(rawRows(db, 'SELECT id, typeof(v) AS type FROM t')).toEqual([{ id: 5, type: 'null' }]);
  });

  it.each<[string, SqlParam]>([
    ['a lone high surrogate', 'ab\ud800'],
    ['a lone low surrogate inside an object', { s: '\udc00x' }],
  ])('refuses %s as the host refuses its request', async (_name, param) => {
    await expect(db.execute('INSERT INTO t (v) VALUES (?)', [param])).rejects.toBe('the request body is not JSON');
    await expect(db.select("SELECT '\ud800' AS s")).rejects.toBe('the request body is not JSON');
    expect(rawRows(db, 'SELECT COUNT(*) AS c FROM t')).toEqual([{ c: 0 }]);
  });
});

describe('result mapping', () => {
  it.each<[string, string, Record<string, unknown>]>([
    ['integer and real', 'SELECT 7 AS i, 2.5 AS r', { i: 7, r: 2.5 }],
    ['an infinite REAL as null', 'SELECT 9e999 AS r, -9e999 AS s', { r: null, s: null }],
    ['a BLOB as its size', "SELECT x'010203' AS b", { b: '<blob 3 bytes>' }],
    ['invalid UTF-8 replaced', "SELECT CAST(x'ff61' AS TEXT) AS s", { s: '\uFFFDa' }],
    ['the later of two equal names', 'SELECT 1 AS a, 2 AS a', { a: 2 }],
  ])('%s', async (_name, sql, row) => {
    expect(await db.select(sql)).toEqual([row]);
  });

  it('writes members in ascending byte order of their names', async () => {
    const [row] = await db.select('SELECT 1 AS zeta, 2 AS alpha, 3 AS mid, 4 AS "😀", 5 AS "Ａ"');
    expect(Object.keys(row ?? {})).toEqual(['alpha', 'mid', 'zeta', 'Ａ', '😀']);
  });

  it('keeps a column named __proto__ as an own member', async () => {
    const [row] = await db.select('SELECT 2 AS b, 1 AS "__proto__", 3 AS "__proto__"');
    expect(Object.keys(row ?? {})).toEqual(['__proto__', 'b']);
    expect(Object.getOwnPropertyDescriptor(row, '__proto__')?.value).toBe(3);
    expect(Object.getPrototypeOf(row)).toBe(Object.prototype);
  });

  it('takes column names as they are, quotes and braces included', async () => {
    const [row] = await db.select('SELECT 1 AS "a""b\\", 2 AS "x}); (0", 3 AS "1"');
    expect(row).toEqual({ 'a"b\\': 1, 'x}); (0': 2, '1': 3 });
  });

  it('maps every row alike', async () => {
    const rows = await db.select("SELECT 1 AS z, 'x' AS a UNION ALL SELECT NULL, 'y' UNION ALL SELECT 2.5, NULL");
    expect(rows).toEqual([
      { a: 'x', z: 1 },
      { a: 'y', z: null },
      { a: null, z: 2.5 },
    ]);
    expect(rows.map((row) => Object.keys(row).join())).toEqual(['a,z', 'a,z', 'a,z']);
  });

  it('reports change counts and the last row id as SQLite leaves them', async () => {
    await db.execute('INSERT INTO t (v) VALUES (1)');
    const second = await db.execute('INSERT INTO t (v) VALUES (2)');
    expect(second).toEqual({ rowsAffected: 1, lastInsertId: 2 });
    expect(await db.execute('UPDATE t SET v = v + 1')).toEqual({ rowsAffected: 2, lastInsertId: 2 });
    // A statement that changes no row reports none, whatever an earlier one changed.
    expect(await db.execute('CREATE TABLE u (x)')).toEqual({ rowsAffected: 0, lastInsertId: 2 });
    expect(await db.execute('UPDATE t SET v = 0 WHERE 0')).toEqual({ rowsAffected: 0, lastInsertId: 2 });
  });
});

describe('batch references', () => {
  // Three inserts get the ids 41, 42 and 43; `at` is the statement carrying the parameter.
  it.each<[string, SqlParam, number, unknown]>([
    ['{$ref: 0} in statement 1 is statement 0 id', { $ref: 0 }, 1, 41],
    ['{$ref: 1} in statement 2 is statement 1 id', { $ref: 1 }, 2, 42],
    ['other members play no part', { $ref: 0, note: 'x' }, 2, 41],
    ['{$ref: 1} in statement 1 is null', { $ref: 1 }, 1, null],
    ['{$ref: 0} in statement 0 is null', { $ref: 0 }, 0, null],
    ['{$ref: 5} in a batch of three is null', { $ref: 5 }, 2, null],
    ['{$ref: -1} stays an object', { $ref: -1 }, 1, '{"$ref":-1}'],
    ['{$ref: 0.5} stays an object', { $ref: 0.5 }, 1, '{"$ref":0.5}'],
    ['{$ref: "0"} stays an object', { $ref: '0' } as unknown as SqlParam, 1, '{"$ref":"0"}'],
    ['{$ref: 2^63} is past the batch', { $ref: 2 ** 63 }, 1, null],
    ['{$ref: 1e20} is no unsigned integer to the host', { $ref: 1e20 }, 1, '{"$ref":1e+20}'],
  ])('%s', async (_name, param, at, expected) => {
    db.raw.run('INSERT INTO t (id, v) VALUES (40, NULL)');
    const stmts = [0, 1, 2].map((i) => ({ sql: 'INSERT INTO t (v) VALUES (?)', params: [i === at ? param : 'x'] }));
    const results = await db.batch(stmts);
    expect(results).toEqual([41, 42, 43].map((id) => ({ rowsAffected: 1, lastInsertId: id })));
    expect(rawRows(db, `SELECT v FROM t WHERE id = ${41 + at}`)).toEqual([{ v: expected }]);
  });

  it('treats missing or null params as none', async () => {
    const results = await db.batch([{ sql: "INSERT INTO t (v) VALUES ('a')" }, { sql: "INSERT INTO t (v) VALUES ('b')", params: null }]);
    expect(results.map((r) => r.lastInsertId)).toEqual([1, 2]);
  });

  it('gives an empty array for an empty batch', async () => {
    expect(await db.batch([])).toEqual([]);
  });
});

describe('batch atomicity', () => {
  it('leaves no trace when the third statement fails, and the next command runs normally', async () => {
    db.raw.run('CREATE TABLE n (id INTEGER PRIMARY KEY, v TEXT NOT NULL)');
    const failing = db.batch([
      { sql: "INSERT INTO t (v) VALUES ('first')", params: [] },
      { sql: 'INSERT INTO n (v) VALUES (?)', params: ['second'] },
      { sql: 'INSERT INTO n (v) VALUES (?)', params: [null] },
      { sql: "INSERT INTO t (v) VALUES ('never')", params: [] },
    ]);
    await expect(failing).rejects.toBe('NOT NULL constraint failed: n.v');
    expect(rawRows(db, 'SELECT COUNT(*) AS c FROM t UNION ALL SELECT COUNT(*) FROM n')).toEqual([{ c: 0 }, { c: 0 }]);

    await db.execute("INSERT INTO t (v) VALUES ('after')");
    await db.batch([{ sql: "INSERT INTO n (v) VALUES ('again')" }]);
    // Had a transaction stayed open, this new connection image would miss the rows.
    const copy = await browserDb(db.exportBytes());
    expect(await copy.select('SELECT v FROM t UNION ALL SELECT v FROM n')).toEqual([{ v: 'after' }, { v: 'again' }]);
  });

  it('rolls back a failure of a statement that a trigger rejects', async () => {
    db.raw.run("CREATE TRIGGER no_x BEFORE INSERT ON t WHEN NEW.v = 'x' BEGIN SELECT RAISE(ABORT, 'x refused'); END");
    await expect(db.batch([{ sql: "INSERT INTO t (v) VALUES ('a')" }, { sql: "INSERT INTO t (v) VALUES ('x')" }])).rejects.toBe('x refused');
    expect(await db.select('SELECT v FROM t')).toEqual([]);
  });
});

describe('statement rules', () => {
  it.each<[string, string]>([
    ['two statements', "INSERT INTO t (v) VALUES (1); INSERT INTO t (v) VALUES (2)"],
    ['a statement after a comment', "INSERT INTO t (v) VALUES (1); -- note\nDELETE FROM t"],
    ['an empty second statement', 'INSERT INTO t (v) VALUES (1); ;'],
  ])('refuses %s and runs neither', async (_name, sql) => {
    await expect(db.execute(sql)).rejects.toBe('Multiple statements provided');
    await expect(db.select(sql)).rejects.toBe('Multiple statements provided');
    expect(rawRows(db, 'SELECT COUNT(*) AS c FROM t')).toEqual([{ c: 0 }]);
  });

  it.each<[string, string]>([
    ['a trailing semicolon', 'INSERT INTO t (v) VALUES (1);'],
    ['trailing comments', 'INSERT INTO t (v) VALUES (1); -- done\n/* really */  '],
  ])('accepts %s', async (_name, sql) => {
    await db.execute(sql);
    expect(rawRows(db, 'SELECT COUNT(*) AS c FROM t')).toEqual([{ c: 1 }]);
  });

  it.each<[string, SqlParam[], string]>([
    ['too few', [1], 'Wrong number of parameters passed to query. Got 1, needed 2'],
    ['one too many', [1, 2, 3], 'Wrong number of parameters passed to query. Got 3, needed 2'],
    ['three too many', [1, 2, 3, 4, 5], 'Wrong number of parameters passed to query. Got 3, needed 2'],
    ['none', [], 'Wrong number of parameters passed to query. Got 0, needed 2'],
  ])('counts parameters: %s', async (_name, params, message) => {
    await expect(db.select('SELECT ? AS a, ? AS b', params)).rejects.toBe(message);
    await expect(db.execute('INSERT INTO t (id, v) VALUES (?, ?)', params)).rejects.toBe(message);
    await expect(db.batch([{ sql: 'INSERT INTO t (id, v) VALUES (?, ?)', params }])).rejects.toBe(message);
  });

  it('counts numbered parameters up to the highest index', async () => {
    expect(await db.select('SELECT ?3 AS c, ?1 AS a', ['a', 'b', 'c'])).toEqual([{ a: 'a', c: 'c' }]);
    await expect(db.select('SELECT 1 AS one', [7])).rejects.toBe('Wrong number of parameters passed to query. Got 1, needed 0');
  });

  it.each(['BEGIN', 'COMMIT', 'END TRANSACTION', 'ROLLBACK', 'SAVEPOINT s', 'RELEASE s', '/* c */ commit', 'EXPLAIN QUERY PLAN BEGIN'])(
    'refuses %s inside a batch and writes nothing',
    async (sql) => {
      const batch = db.batch([{ sql: "INSERT INTO t (v) VALUES ('a')" }, { sql }, { sql: "INSERT INTO t (v) VALUES ('b')" }]);
      await expect(batch).rejects.toBe('not authorized');
      expect(rawRows(db, 'SELECT COUNT(*) AS c FROM t')).toEqual([{ c: 0 }]);
    },
  );

  it.each(['BEGIN', 'ROLLBACK', 'SAVEPOINT s', "ATTACH ':memory:' AS x", 'DETACH x', 'EXPLAIN ATTACH 1 AS y', 'VACUUM', " -- c\n vacuum INTO 'x.db'"])(
    'refuses %s outside a batch too',
    async (sql) => {
      await expect(db.execute(sql)).rejects.toBe('not authorized');
      await expect(db.select(sql)).rejects.toBe('not authorized');
      expect(rawRows(db, 'PRAGMA database_list')).toHaveLength(1);
      expect(db.raw.getRowsModified()).toBe(0);
    },
  );

  it.each([
    ['PRAGMA hard_heap_limit=1000000', 'hard_heap_limit'],
    ['PRAGMA hard_heap_limit', 'hard_heap_limit'],
    ['PRAGMA soft_heap_limit = 1000', 'soft_heap_limit'],
    ['PRAGMA max_page_count=1', 'max_page_count'],
    ["PRAGMA temp_store_directory = '/tmp'", 'temp_store_directory'],
    ['SELECT * FROM pragma_hard_heap_limit', 'hard_heap_limit'],
    ['SELECT * FROM "pragma_cache_size"', 'cache_size'],
    ['PRAGMA journal_mode=OFF', 'journal_mode'],
    ['pragma main.journal_mode = memory', 'journal_mode'],
    ['PRAGMA journal_mode', 'journal_mode'],
    ['PRAGMA synchronous=OFF', 'synchronous'],
    ['PRAGMA synchronous(0)', 'synchronous'],
    ['PRAGMA foreign_keys=OFF', 'foreign_keys'],
    ['PRAGMA "foreign_keys" = 0', 'foreign_keys'],
    ['PRAGMA /* c */ Foreign_Keys = off', 'foreign_keys'],
    ['PRAGMA writable_schema=ON', 'writable_schema'],
    ['PRAGMA locking_mode=EXCLUSIVE', 'locking_mode'],
    ['PRAGMA ignore_check_constraints=1', 'ignore_check_constraints'],
    ['PRAGMA schema_version=1', 'schema_version'],
    ['PRAGMA recursive_triggers=1', 'recursive_triggers'],
    ['PRAGMA query_only=1', 'query_only'],
    ['PRAGMA cache_size = -2000', 'cache_size'],
    ['PRAGMA no_such_pragma = 1', 'no_such_pragma'],
    ['EXPLAIN PRAGMA foreign_keys=OFF', 'foreign_keys'],
  ])('refuses %s, in a batch or not', async (sql, name) => {
    const refusal = `pragma not allowed: ${name}`;
    await expect(db.execute(sql)).rejects.toBe(refusal);
    await expect(db.select(sql)).rejects.toBe(refusal);
    await expect(db.batch([{ sql: "INSERT INTO t (v) VALUES ('a')" }, { sql }])).rejects.toBe(refusal);
    expect(rawRows(db, 'SELECT COUNT(*) AS c FROM t')).toEqual([{ c: 0 }]);
    expect(rawRows(db, 'PRAGMA foreign_keys')).toEqual([{ foreign_keys: 1 }]);
    expect(rawRows(db, 'PRAGMA writable_schema')).toEqual([{ writable_schema: 0 }]);
    expect(rawRows(db, 'PRAGMA query_only')).toEqual([{ query_only: 0 }]);
    expect(rawRows(db, 'PRAGMA max_page_count')).not.toEqual([{ max_page_count: 1 }]);
    expect(rawRows(db, 'PRAGMA cache_size')).toEqual([{ cache_size: -2000 }]);
  });

  it('runs the pragmas the front end uses', async () => {
    expect(await db.select('PRAGMA foreign_keys')).toEqual([{ foreign_keys: 1 }]);
    expect(await db.select('SELECT * FROM pragma_foreign_keys, pragma_recursive_triggers')).toEqual([{ foreign_keys: 1, recursive_triggers: 0 }]);
    expect(await db.select('PRAGMA table_info(t)')).toHaveLength(2);
    expect(await db.select("SELECT name FROM pragma_table_info('t')")).toEqual([{ name: 'id' }, { name: 'v' }]);
    expect(await db.select("SELECT 'pragma_cache_size' AS s")).toEqual([{ s: 'pragma_cache_size' }]);
    expect(await db.select('PRAGMA foreign_key_check')).toEqual([]);
    expect(await db.select('PRAGMA integrity_check')).toEqual([{ integrity_check: 'ok' }]);
    db.raw.run('CREATE TABLE c (t_id INTEGER REFERENCES t(id))');
    expect(await db.select('PRAGMA foreign_key_list(c)')).toHaveLength(1);
    // Deferred key checks let a batch insert a child before its parent.
    await db.batch([
      { sql: 'PRAGMA defer_foreign_keys = ON' },
      { sql: 'INSERT INTO c VALUES (7)' },
      { sql: "INSERT INTO t (id, v) VALUES (7, 'p')" },
    ]);
    expect(rawRows(db, 'SELECT t_id FROM c')).toEqual([{ t_id: 7 }]);
  });

  it.each([
    ["SELECT fts3_tokenizer('evil', X'4141414141414141')", []],
    ["SELECT fts3_tokenizer('evil', ?)", ['AAAAAAAA']],
    ["SELECT FTS3_Tokenizer('simple') AS p", []],
    ['INSERT INTO t (v) SELECT fts3_tokenizer(?)', ['simple']],
  ])('refuses %s, also after an export', async (sql, params) => {
    for (const round of [1, 2]) {
      // A select that would write is refused as such before anything runs here; the host's
      // refusal of the function comes first there, as it prepares the statement.
      await expect(db.select(sql, params), `round ${round}`).rejects.toBe(sql.startsWith('INSERT') ? SELECT_WRITES : 'not authorized');
      await expect(db.execute(sql, params), `round ${round}`).rejects.toBe('not authorized');
      db.exportBytes();
    }
    await expect(db.execute('CREATE VIRTUAL TABLE temp.f USING fts3(x, tokenize=evil)')).rejects.toBe('unknown tokenizer: evil');
    expect(rawRows(db, 'SELECT COUNT(*) AS c FROM t')).toEqual([{ c: 0 }]);
    expect(await db.select('SELECT 1 AS one')).toEqual([{ one: 1 }]);
  });

  it('takes statements whose first word only starts alike', async () => {
    await db.execute('CREATE TABLE vacuum_log (beginning TEXT)');
    expect(await db.execute("INSERT INTO vacuum_log VALUES ('end')")).toEqual({ rowsAffected: 1, lastInsertId: 1 });
  });

  it('refuses a query through execute', async () => {
    await expect(db.execute('SELECT 1')).rejects.toBe('Execute returned results - did you mean to call query?');
  });

  it.each([
    "INSERT INTO t (v) VALUES ('r') RETURNING id",
    "UPDATE t SET v = 'u' RETURNING v",
    "WITH n(v) AS (SELECT 'w') INSERT INTO t (v) SELECT v FROM n RETURNING v",
    "DELETE FROM t WHERE v = 'kept' RETURNING v",
  ])('refuses a change that answers rows through execute before it runs: %s', async (sql) => {
    db.raw.run("INSERT INTO t (v) VALUES ('kept')");
    await expect(db.execute(sql)).rejects.toBe('Execute returned results - did you mean to call query?');
    await expect(db.batch([{ sql: "INSERT INTO t (v) VALUES ('b')" }, { sql }])).rejects.toBe(
      'Execute returned results - did you mean to call query?',
    );
    expect(rawRows(db, 'SELECT v FROM t')).toEqual([{ v: 'kept' }]);
  });

  it('refuses a change through select before it runs', async () => {
    db.raw.run('INSERT INTO t (v) VALUES (1), (2)');
    await expect(db.select('DELETE FROM t WHERE v = ?', [1])).rejects.toBe(SELECT_WRITES);
    await expect(db.select('INSERT INTO t (v) VALUES (3) RETURNING id')).rejects.toBe(SELECT_WRITES);
    expect(rawRows(db, 'SELECT v FROM t')).toEqual([{ v: 1 }, { v: 2 }]);
  });

  it("rejects with SQLite's own text as a plain string", async () => {
    await expect(db.select('SELECT * FROM nowhere')).rejects.toMatch(/^no such table: nowhere/);
    await expect(db.execute("INSERT INTO t (id, v) VALUES (1, 'a')").then(() => db.execute("INSERT INTO t (id, v) VALUES (1, 'b')"))).rejects.toBe(
      'UNIQUE constraint failed: t.id',
    );
  });
});

describe('connection', () => {
  it('enforces foreign keys and leaves recursive triggers off, also after an export', async () => {
    const check = async (target: BrowserDb) => {
      expect(await target.select('PRAGMA foreign_keys')).toEqual([{ foreign_keys: 1 }]);
      expect(await target.select('PRAGMA recursive_triggers')).toEqual([{ recursive_triggers: 0 }]);
      await target.execute('CREATE TABLE IF NOT EXISTS p (id INTEGER PRIMARY KEY)');
      await target.execute('CREATE TABLE IF NOT EXISTS c (p_id INTEGER REFERENCES p(id))');
      await expect(target.execute('INSERT INTO c (p_id) VALUES (99)')).rejects.toBe('FOREIGN KEY constraint failed');
    };
    await check(db);
    const image = db.exportBytes();
    await check(db);
    await check(await browserDb(image));
  });

  it('opens a database from a file image', async () => {
    await db.execute("INSERT INTO t (v) VALUES ('kept')");
    const copy = await browserDb(db.exportBytes());
    expect(await copy.select('SELECT id, v FROM t')).toEqual([{ id: 1, v: 'kept' }]);
  });

  it('refuses an image that is not a database', async () => {
    const text = new TextEncoder().encode('farm notes, not a database\n'.repeat(40));
    await expect(browserDb(text)).rejects.toBe('file is not a database');
  });

  it('calls the change callback after execute and batch only', async () => {
    const onChange = vi.fn();
    const watched = await browserDb(null, { onChange });
    await watched.execute('CREATE TABLE w (x)');
    await watched.batch([{ sql: 'INSERT INTO w VALUES (1)' }]);
    await watched.select('SELECT * FROM w');
    await expect(watched.execute('INSERT INTO nowhere VALUES (1)')).rejects.toBeTypeOf('string');
    expect(onChange).toHaveBeenCalledTimes(2);
  });
});
