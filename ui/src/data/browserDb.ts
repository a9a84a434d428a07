// FarmDb over an in-memory sql.js database, answering exactly as the host's
// SQL bridge does: the same value mapping, `$ref` resolution, error texts and
// one all-or-nothing transaction per batch.
//
// Invariants:
// 1. Every call runs synchronously inside its promise, so no other call can
//    interleave with a batch's transaction.
// 2. Every path out of `batch` after BEGIN ends with COMMIT or ROLLBACK.
// 3. Failures reject with SQLite's message as a plain string, like the host.
import type { Database, Statement, StatementIterator } from 'sql.js';
import type { ExecResult, FarmDb, RowObject, SqlParam, SqlValue, Stmt } from './farmDb';
import { sqlEngine } from './sqlEngine';

export interface BrowserDb extends FarmDb {
  /** The engine's database, for code that works on it directly. */
  readonly raw: Database;
  /** The database file image. */
  exportBytes(): Uint8Array;
}

export interface BrowserDbOptions {
  /** Called after every successful `execute` and `batch`. */
  onChange?: () => void;
}

type Bound = null | number | bigint | string;

const INT64_MIN = -(2 ** 63);
const INT64_LIMIT = 2 ** 63;

export const MULTIPLE_STATEMENTS = 'Multiple statements provided';
export const EXECUTE_RETURNED_ROWS = 'Execute returned results - did you mean to call query?';

export function wrongParamCount(given: number, needed: number): string {
  return `Wrong number of parameters passed to query. Got ${given}, needed ${needed}`;
}

/** Opens a database from a file image, or an empty one. */
export async function browserDb(
  image?: Uint8Array | null,
  options: BrowserDbOptions = {},
): Promise<BrowserDb> {
  const engine = await sqlEngine();
  const raw = new engine.Database(image ?? undefined);
  try {
    raw.run('PRAGMA foreign_keys = ON');
    // Reads the header, so an image that is no database fails here, not later.
    raw.exec('SELECT COUNT(*) FROM sqlite_master');
  } catch (error) {
    raw.close();
    throw errorText(error);
  }
  const changed = (): void => options.onChange?.();

  return {
    raw,
    exportBytes() {
      const bytes = raw.export();
      // Making the image may reopen the engine's connection.
      raw.run('PRAGMA foreign_keys = ON');
      return bytes;
    },
    async execute(sql, params) {
      const result = guarded(() => execStatement(raw, sql, (params ?? []).map(toBound)));
      changed();
      return result;
    },
    async select<T extends object = RowObject>(sql: string, params?: readonly SqlParam[]) {
      return guarded(() => selectRows(raw, sql, (params ?? []).map(toBound))) as T[];
    },
    async batch(stmts) {
      const results = guarded(() => runBatch(raw, stmts));
      changed();
      return results;
    },
  };
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Runs `fn`, turning whatever it throws into the plain error text. */
function guarded<T>(fn: () => T): T {
  try {
    return fn();
  } catch (error) {
    throw errorText(error);
  }
}

// --- value mapping -----------------------------------------------------------

/** Maps a parameter the way it reaches the host as JSON and is bound there. */
export function toBound(value: unknown): Bound {
  switch (typeof value) {
    case 'boolean':
      return value ? 1 : 0;
    case 'number':
      if (!Number.isFinite(value)) return null;
      // Whole numbers in the 64-bit range bind as INTEGER, the rest as REAL.
      if (Number.isInteger(value) && value >= INT64_MIN && value < INT64_LIMIT) {
        return value === (value | 0) ? value : BigInt(value);
      }
      return value;
    case 'string':
      return value;
    case 'object':
      return value === null ? null : jsonText(value);
    default:
      return null;
  }
}

/** Compact JSON with object members in ascending key order, as the host writes it. */
export function jsonText(value: unknown): string {
  return writeJson(value) ?? 'null';
}

function writeJson(value: unknown): string | undefined {
  if (value !== null && typeof value === 'object' && typeof (value as { toJSON?: unknown }).toJSON === 'function') {
    value = (value as { toJSON: () => unknown }).toJSON();
  }
  switch (typeof value) {
    case 'string':
    case 'boolean':
      return JSON.stringify(value);
    case 'number':
      return Number.isFinite(value) ? JSON.stringify(value) : 'null';
    case 'object': {
      if (value === null) return 'null';
      if (Array.isArray(value) || ArrayBuffer.isView(value)) {
        const items = Array.from(value as ArrayLike<unknown>, (item) => writeJson(item) ?? 'null');
        return `[${items.join(',')}]`;
      }
      const members: string[] = [];
      for (const key of Object.keys(value).sort(compareUtf8)) {
        const text = writeJson((value as Record<string, unknown>)[key]);
        if (text !== undefined) members.push(`${JSON.stringify(key)}:${text}`);
      }
      return `{${members.join(',')}}`;
    }
    default:
      return undefined;
  }
}

/** Byte order of the UTF-8 forms, which is code point order. */
function compareUtf8(a: string, b: string): number {
  const x = Array.from(a, (c) => c.codePointAt(0) ?? 0);
  const y = Array.from(b, (c) => c.codePointAt(0) ?? 0);
  for (let i = 0; i < Math.min(x.length, y.length); i++) {
    const d = (x[i] ?? 0) - (y[i] ?? 0);
    if (d !== 0) return d;
  }
  return x.length - y.length;
}

function fromColumn(value: unknown): SqlValue {
  if (value === null || value === undefined) return null;
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string') return value;
  if (value instanceof Uint8Array) return `<blob ${value.length} bytes>`;
  return Number(value);
}

// --- batch references ----------------------------------------------------------

function refIndex(param: unknown): number | null {
  if (param === null || typeof param !== 'object' || Array.isArray(param)) return null;
  if (!Object.prototype.hasOwnProperty.call(param, '$ref')) return null;
  const k = (param as { $ref: unknown }).$ref;
  // Only a whole number the host reads without sign, fraction or exponent.
  if (typeof k !== 'number' || !Number.isInteger(k) || k < 0 || k >= 1e21) return null;
  return k;
}

/** Replaces each `$ref` by the row id of the earlier statement it names, or null. */
export function resolveRefs(params: readonly SqlParam[], results: readonly ExecResult[]): SqlParam[] {
  return params.map((param) => {
    const k = refIndex(param);
    if (k === null) return param;
    return results[k]?.lastInsertId ?? null;
  });
}

// --- statements ----------------------------------------------------------------

interface Prepared {
  stmt: Statement;
  iterator: StatementIterator;
}

/** Prepares the one statement of `sql`; null when the text holds none. */
function prepareOne(db: Database, sql: string): Prepared | null {
  const iterator = db.iterateStatements(sql);
  const first = iterator.next();
  if (first.done) return null;
  if (!onlySpaceAndComments(iterator.getRemainingSQL())) {
    closeIterator(iterator);
    throw MULTIPLE_STATEMENTS;
  }
  return { stmt: first.value, iterator };
}

/** Frees the iterator's statement and its copy of the SQL text. */
function closeIterator(iterator: StatementIterator): void {
  (iterator as unknown as { return(): unknown }).return();
}

function onlySpaceAndComments(text: string): boolean {
  let i = 0;
  while (i < text.length) {
    // SQLite's own white space; other spaces are tokens to it.
    if (' \t\n\f\r'.includes(text[i] ?? 'x')) {
      i += 1;
    } else if (text.startsWith('--', i)) {
      const end = text.indexOf('\n', i);
      i = end < 0 ? text.length : end + 1;
    } else if (text.startsWith('/*', i)) {
      const end = text.indexOf('*/', i + 2);
      i = end < 0 ? text.length : end + 2;
    } else {
      return false;
    }
  }
  return true;
}

const RANGE_ERROR = 'column index out of range';
/** SQLite's highest parameter index. */
const MAX_PARAMETERS = 32766;

/** Whether the statement has at least k parameter slots. */
function takes(stmt: Statement, k: number): boolean {
  try {
    // Zeros, not nulls: sql.js ignores the failure to bind a null.
    stmt.bind(new Array<number>(k).fill(0));
    return true;
  } catch (error) {
    if (errorText(error) === RANGE_ERROR) return false;
    throw error;
  }
}

/**
 * The statement's number of parameter slots (its highest index), found by
 * binding: sql.js does not expose the count itself. Two binds settle the
 * usual case, where `given` is right.
 */
function parameterCount(stmt: Statement, given: number): number {
  let low: number; // takes(low) holds
  let high: number; // takes(high) does not
  if (takes(stmt, given)) {
    if (!takes(stmt, given + 1)) return given;
    low = given + 1;
    let step = 1;
    while (low + step <= MAX_PARAMETERS && takes(stmt, low + step)) {
      low += step;
      step *= 2;
    }
    high = low + step;
  } else {
    low = 0;
    high = given;
  }
  while (high - low > 1) {
    const mid = Math.floor((low + high) / 2);
    if (takes(stmt, mid)) low = mid;
    else high = mid;
  }
  return low;
}

function bindAll(stmt: Statement, values: readonly Bound[]): void {
  const needed = parameterCount(stmt, values.length);
  if (values.length !== needed) {
    throw wrongParamCount(values.length < needed ? values.length : needed + 1, needed);
  }
  // sql.js binds a bigint as a 64-bit INTEGER.
  stmt.bind(values as unknown as (number | string | null)[]);
}

function withStatement<T>(
  db: Database,
  sql: string, values: readonly Bound[], run: (stmt: Statement) => T, empty: () => T): T {
  const prepared = prepareOne(db, sql);
  if (!prepared) {
    if (values.length > 0) throw wrongParamCount(1, 0);
    return empty();
  }
  try {
    bindAll(prepared.stmt, values);
    return run(prepared.stmt);
  } finally {
    closeIterator(prepared.iterator);
  }
}

function currentResult(db: Database): ExecResult {
  const rowsAffected = db.getRowsModified();
  const row = db.exec('SELECT last_insert_rowid()')[0]?.values[0];
  return { rowsAffected, lastInsertId: Number(row?.[0] ?? 0) };
}

function execStatement(db: Database, sql: string, values: readonly Bound[]): ExecResult {
  return withStatement(
    db,
    sql,
    values,
    (stmt) => {
      const producedRow = stmt.step();
      stmt.reset();
      if (producedRow) throw EXECUTE_RETURNED_ROWS;
      return currentResult(db);
    },
    () => currentResult(db),
  );
}

function selectRows(db: Database, sql: string, values: readonly Bound[]): RowObject[] {
  return withStatement(
    db,
    sql,
    values,
    (stmt) => {
      const names = stmt.getColumnNames();
      // Later columns of the same name win; members in ascending name order.
      const order = [...new Set(names)].sort();
      const rows: RowObject[] = [];
      while (stmt.step()) {
        const cells = stmt.get();
        const byName = new Map<string, SqlValue>();
        names.forEach((name, i) => byName.set(name, fromColumn(cells[i])));
        const row: RowObject = {};
        for (const name of order) {
          const value = byName.get(name) ?? null;
          if (name === '__proto__') {
            Object.defineProperty(row, name, { value, enumerable: true, writable: true, configurable: true });
          } else {
            row[name] = value;
          }
        }
        rows.push(row);
      }
      return rows;
    },
    () => [],
  );
}

function runBatch(db: Database, stmts: readonly Stmt[]): ExecResult[] {
  db.run('BEGIN DEFERRED');
  const results: ExecResult[] = [];
  try {
    for (const { sql, params } of stmts) {
      const values = resolveRefs(params ?? [], results).map(toBound);
      results.push(execStatement(db, sql, values));
    }
    db.run('COMMIT');
  } catch (error) {
    try {
      db.run('ROLLBACK');
    } catch {
      // The failure may already have ended the transaction.
    }
    throw error;
  }
  return results;
}
