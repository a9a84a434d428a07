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
import { failureMessage } from '../../data/failure';
import { bytesAsArrays, type ExecResult, type FarmDb, type RowObject, type SqlParam, type SqlValue, type Stmt } from '../../data/farmDb';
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

const INT64_MIN = -(2n ** 63n);
const INT64_MAX = 2n ** 63n - 1n;
const UINT64_MAX = 2n ** 64n - 1n;

export const MULTIPLE_STATEMENTS = 'Multiple statements provided';
export const EXECUTE_RETURNED_ROWS = 'Execute returned results - did you mean to call query?';
export const SELECT_WRITES = 'Select may not change data - did you mean to call execute?';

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
    guardConnection(raw);
    // Reads the header, so an image that is no database fails here, not later.
    raw.exec('SELECT COUNT(*) FROM sqlite_master');
  } catch (error) {
    raw.close();
    throw failureMessage(error);
  }
  const changed = (): void => options.onChange?.();

  return {
    raw,
    exportBytes() {
      const bytes = raw.export();
      // Making the image may reopen the engine's connection.
      guardConnection(raw);
      return bytes;
    },
    async execute(sql, params) {
      const result = guarded(() => execStatement(raw, sql, Array.from(params ?? [], toBound)));
      changed();
      return result;
    },
    async select<T extends object = RowObject>(sql: string, params?: readonly SqlParam[]) {
      return guarded(() => selectRows(raw, sql, Array.from(params ?? [], toBound))) as T[];
    },
    async batch(stmts) {
      const results = guarded(() => runBatch(raw, stmts));
      changed();
      return results;
    },
  };
}

/**
 * The connection's settings, as the host's farm connection has them: foreign keys
 * enforced, and fts3_tokenizer() refused as the host's bridge refuses it (a call
 * of it fails with "not authorized", in a trigger or view too).
 */
function guardConnection(raw: Database): void {
  raw.run('PRAGMA foreign_keys = ON');
  const refuse = (): never => {
    throw NOT_AUTHORIZED;
  };
  // sql.js registers a function for as many arguments as the JavaScript function takes.
  raw.create_function('fts3_tokenizer', (_name: unknown) => refuse());
  raw.create_function('fts3_tokenizer', (_name: unknown, _pointer: unknown) => refuse());
}

/** Runs `fn`, turning whatever it throws into the plain error text. */
function guarded<T>(fn: () => T): T {
  try {
    return fn();
  } catch (error) {
    throw failureMessage(error);
  }
}

// --- value mapping -----------------------------------------------------------

/** The host's refusal of a request that holds a lone surrogate, which no JSON parser of UTF-8 takes. */
export const NOT_JSON = 'the request body is not JSON';

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

function wellFormed(text: string): string {
  if (LONE_SURROGATE.test(text)) throw NOT_JSON;
  return text;
}

/** Maps a parameter the way it reaches the host as JSON and is bound there. */
export function toBound(value: unknown): Bound {
  switch (typeof value) {
    case 'boolean':
      return value ? 1 : 0;
    case 'number':
      return numberBound(value);
    case 'string':
      return wellFormed(value);
    case 'object': {
      if (value === null) return null;
      // The host gets the value's JSON form: a date as its text, a byte array as an array.
      const sent: unknown = JSON.parse(JSON.stringify([value], bytesAsArrays))[0];
      return typeof sent === 'object' && sent !== null ? jsonText(sent) : toBound(sent);
    }
    default:
      return null;
  }
}

/**
 * The host reads a number from its JSON text: digits alone within the 64-bit
 * ranges are an INTEGER of exactly those digits (2**62 prints as
 * 4611686018427388000), anything else is a REAL.
 */
function numberBound(value: number): Bound {
  if (!Number.isFinite(value)) return null;
  if (value === (value | 0)) return value;
  const text = String(value);
  if (!/^-?\d+$/.test(text)) return value;
  const whole = BigInt(text);
  // sql.js binds a bigint as a 64-bit INTEGER.
  return whole >= INT64_MIN && whole <= INT64_MAX ? whole : value;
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
      return JSON.stringify(wellFormed(value));
    case 'boolean':
      return JSON.stringify(value);
    case 'number':
      return Number.isFinite(value) ? numberJson(value) : 'null';
    case 'object': {
      if (value === null) return 'null';
      if (Array.isArray(value)) {
        const items = Array.from(value as ArrayLike<unknown>, (item) => writeJson(item) ?? 'null');
        return `[${items.join(',')}]`;
      }
      const members: string[] = [];
      for (const key of Object.keys(value).sort(compareUtf8)) {
        const text = writeJson((value as Record<string, unknown>)[key]);
        if (text !== undefined) members.push(`${JSON.stringify(wellFormed(key))}:${text}`);
      }
      return `{${members.join(',')}}`;
    }
    default:
      return undefined;
  }
}

/** A number as the host writes it back: integers in the 64-bit ranges as read, the rest as its doubles. */
function numberJson(value: number): string {
  const text = String(value);
  if (/^-?\d+$/.test(text)) {
    const whole = BigInt(text);
    if (whole >= INT64_MIN && whole <= UINT64_MAX) return text;
  }
  return doubleJson(value);
}

/**
 * The host's form of a double: the shortest digits, as a plain number for
 * decimal exponents from -4 to 15, else as d.ddde+XX with two exponent
 * digits at least. Whole values keep a ".0".
 */
function doubleJson(value: number): string {
  if (value === 0) return Object.is(value, -0) ? '-0.0' : '0.0';
  const [mantissa = '', exponent = '0'] = Math.abs(value).toExponential().split('e');
  const digits = mantissa.replace('.', '');
  const k = digits.length;
  const n = Number(exponent) + 1; // the decimal point's place after the first digit
  let body: string;
  if (k <= n && n <= 15) {
    body = `${digits}${'0'.repeat(n - k)}.0`;
  } else if (0 < n && n <= 15) {
    body = `${digits.slice(0, n)}.${digits.slice(n)}`;
  } else if (-4 < n && n <= 0) {
    body = `0.${'0'.repeat(-n)}${digits}`;
  } else {
    const e = n - 1;
    const lead = k === 1 ? digits : `${digits[0]}.${digits.slice(1)}`;
    body = `${lead}e${e < 0 ? '-' : '+'}${String(Math.abs(e)).padStart(2, '0')}`;
  }
  return value < 0 ? `-${body}` : body;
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

// --- row objects -----------------------------------------------------------------

type RowBuilder = (cells: readonly unknown[]) => RowObject;

const builders = new Map<string, RowBuilder>();
const MAX_BUILDERS = 500;

/**
 * Makes the objects of a result's rows. Later columns of the same name win;
 * members come in ascending name order. Adding a few dozen members by
 * computed name would turn every row of a large list into a slow dictionary
 * object, so rows are made by an object literal compiled once per column
 * layout, or else copied from a parsed template.
 */
function rowBuilder(names: readonly string[]): RowBuilder {
  const key = JSON.stringify(names);
  let build = builders.get(key);
  if (!build) {
    if (builders.size >= MAX_BUILDERS) builders.clear();
    build = compiledBuilder(names) ?? templateBuilder(names);
    builders.set(key, build);
  }
  return build;
}

function layout(names: readonly string[]): { order: string[]; source: number[] } {
  const order = [...new Set(names)].sort(compareUtf8);
  return { order, source: order.map((name) => names.lastIndexOf(name)) };
}

function compiledBuilder(names: readonly string[]): RowBuilder | null {
  const { order, source } = layout(names);
  // In a literal, "__proto__" would set the prototype instead of a member.
  if (order.includes('__proto__')) return null;
  const members = order.map((name, k) => `${JSON.stringify(name)}: f(c[${source[k]}])`);
  try {
    return new Function('f', `return (c) => ({${members.join(', ')}});`)(fromColumn) as RowBuilder;
  } catch {
    // A page whose policy forbids compiling code.
    return null;
  }
}

function templateBuilder(names: readonly string[]): RowBuilder {
  const { order, source } = layout(names);
  // JSON.parse keeps "__proto__" an own member.
  const template = `{${order.map((name) => `${JSON.stringify(name)}:null`).join(',')}}`;
  return (cells) => {
    const row = JSON.parse(template) as RowObject;
    for (let k = 0; k < order.length; k++) row[order[k]!] = fromColumn(cells[source[k]!]);
    return row;
  };
}

// --- batch references ----------------------------------------------------------

function refIndex(param: unknown): number | null {
  if (param === null || typeof param !== 'object' || Array.isArray(param)) return null;
  if (!Object.prototype.hasOwnProperty.call(param, '$ref')) return null;
  const k = (param as { $ref: unknown }).$ref;
  // Only a number whose JSON text the host reads as an unsigned 64-bit integer.
  if (typeof k !== 'number' || !Number.isInteger(k) || k < 0 || k >= 2 ** 64) return null;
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

/** The host's refusal of a statement that its bridge guard denies. */
export const NOT_AUTHORIZED = 'not authorized';

// Statements that end or nest a transaction or attach a database, EXPLAIN of
// them included, as SQLite's authorizer sees them; and VACUUM (INTO a file too).
const REFUSED = /^(?:(?:EXPLAIN\s+(?:QUERY\s+PLAN\s+)?)?(?:BEGIN|COMMIT|END|ROLLBACK|SAVEPOINT|RELEASE|ATTACH|DETACH)|VACUUM)\b/i;

/** The refusal of a pragma the bridge does not run, followed by its name in lower case. */
export const PRAGMA_REFUSED = 'pragma not allowed: ';

// The pragmas the front end runs through the bridge, and whether each may be given a
// value (false: read only); any other is refused. The host's bridge allows the same list.
const BRIDGE_PRAGMAS = new Map<string, boolean>([
  ['table_info', true],
  ['foreign_key_list', true],
  ['foreign_key_check', true],
  ['integrity_check', true],
  ['defer_foreign_keys', true],
  ['foreign_keys', false],
  ['recursive_triggers', false],
]);

function pragmaAllowed(name: string, withValue: boolean): boolean {
  const takesValue = BRIDGE_PRAGMAS.get(name);
  return takesValue !== undefined && (takesValue || !withValue);
}

/** The identifier at `i` (bare or quoted, unquoted and in lower case) and the index after it. */
function identifierAt(text: string, i: number): [string, number] {
  const close = { '"': '"', '`': '`', '[': ']' }[text[i] ?? ''];
  if (close) {
    const end = text.indexOf(close, i + 1);
    return end < 0 ? ['', text.length] : [text.slice(i + 1, end).toLowerCase(), end + 1];
  }
  const bare = /^[\p{L}\p{N}_$]*/u.exec(text.slice(i))?.[0] ?? '';
  return [bare.toLowerCase(), i + bare.length];
}

/** The statement's first word after EXPLAIN [QUERY PLAN], the index after it, and whether EXPLAIN came first. */
function leadingWord(sql: string): [word: string, after: number, explained: boolean] {
  let i = skipSpaceAndComments(sql, 0);
  let word: string;
  [word, i] = identifierAt(sql, i);
  if (word !== 'explain') return [word, i, false];
  [word, i] = identifierAt(sql, skipSpaceAndComments(sql, i));
  if (word === 'query') {
    [, i] = identifierAt(sql, skipSpaceAndComments(sql, i));
    [word, i] = identifierAt(sql, skipSpaceAndComments(sql, i));
  }
  return [word, i, true];
}

/**
 * The name of the pragma that `sql` (EXPLAIN of it too) runs when the bridge does
 * not allow it, as the host's authorizer sees it while preparing; else null.
 */
function refusedPragmaStatement(sql: string): string | null {
  const [word, after] = leadingWord(sql);
  if (word !== 'pragma') return null;
  let i = after;
  let name: string;
  [name, i] = identifierAt(sql, skipSpaceAndComments(sql, i));
  i = skipSpaceAndComments(sql, i);
  if (sql[i] === '.') [name, i] = identifierAt(sql, skipSpaceAndComments(sql, i + 1));
  i = skipSpaceAndComments(sql, i);
  return pragmaAllowed(name, sql[i] === '=' || sql[i] === '(') ? null : name;
}

/**
 * The name of a table-valued pragma function (pragma_<name>) in the one statement
 * `sql` that the bridge does not allow; else null. The host refuses it when the
 * statement runs, as the pragma the function runs; its EXPLAIN runs none.
 */
function refusedPragmaFunction(sql: string): string | null {
  if (leadingWord(sql)[2]) return null;
  let i = 0;
  while ((i = skipSpaceAndComments(sql, i)) < sql.length) {
    if (sql[i] === "'") {
      // A string: '' stands for one quote inside it.
      do {
        const end = sql.indexOf("'", i + 1);
        i = end < 0 ? sql.length : end + 1;
      } while (sql[i] === "'");
      continue;
    }
    const [word, next] = identifierAt(sql, i);
    if (next === i) {
      i += 1;
      continue;
    }
    i = next;
    if (word.startsWith('pragma_') && !pragmaAllowed(word.slice('pragma_'.length), false)) {
      return word.slice('pragma_'.length);
    }
  }
  return null;
}

/** Prepares the one statement of `sql`; null when the text holds none. */
function prepareOne(db: Database, sql: string): Prepared | null {
  // Before preparing: SQLite sets a flag pragma while it compiles it.
  const pragma = refusedPragmaStatement(sql);
  if (pragma !== null) throw PRAGMA_REFUSED + pragma;
  const iterator = db.iterateStatements(wellFormed(sql));
  const first = iterator.next();
  if (first.done) return null;
  // The host refuses these while preparing: no statement may commit part of a
  // batch, leave a transaction open on the shared connection, or reach another file.
  if (REFUSED.test(sql.slice(skipSpaceAndComments(sql, 0)))) {
    closeIterator(iterator);
    throw NOT_AUTHORIZED;
  }
  if (!onlySpaceAndComments(iterator.getRemainingSQL())) {
    closeIterator(iterator);
    throw MULTIPLE_STATEMENTS;
  }
  const viaFunction = refusedPragmaFunction(first.value.getSQL());
  if (viaFunction !== null) {
    closeIterator(iterator);
    throw PRAGMA_REFUSED + viaFunction;
  }
  return { stmt: first.value, iterator };
}

/** Frees the iterator's statement and its copy of the SQL text. */
function closeIterator(iterator: StatementIterator): void {
  (iterator as unknown as { return(): unknown }).return();
}

function onlySpaceAndComments(text: string): boolean {
  return skipSpaceAndComments(text, 0) === text.length;
}

/** The index of the first token at or after `i`. */
function skipSpaceAndComments(text: string, i: number): number {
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
      return i;
    }
  }
  return i;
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
    if (failureMessage(error) === RANGE_ERROR) return false;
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
  sql: string,
  values: readonly Bound[],
  run: (stmt: Statement) => T,
  empty: () => T,
): T {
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

function totalChanges(db: Database): number {
  return Number(db.exec('SELECT total_changes()')[0]?.values[0]?.[0] ?? 0);
}

/** The statement's result; the change count only when it changed rows, as the host reports it. */
function currentResult(db: Database, totalBefore: number): ExecResult {
  // The connection's count is set only by a statement that inserts, updates or deletes.
  const rowsAffected = totalChanges(db) === totalBefore ? 0 : db.getRowsModified();
  const row = db.exec('SELECT last_insert_rowid()')[0]?.values[0];
  return { rowsAffected, lastInsertId: Number(row?.[0] ?? 0) };
}

/**
 * Whether a statement may write, read from its plan as SQLite's
 * sqlite3_stmt_readonly() does: sql.js has no such call.
 */
function writes(db: Database, stmt: Statement): boolean {
  try {
    const plan = db.exec(`EXPLAIN ${stmt.getSQL()}`)[0];
    return (plan?.values ?? []).some(([, opcode, , p2]) => opcode === 'Transaction' && p2 !== 0);
  } catch {
    return false; // no plan of its own (an EXPLAIN): it runs and fails as any query
  }
}

function execStatement(db: Database, sql: string, values: readonly Bound[]): ExecResult {
  const totalBefore = totalChanges(db);
  return withStatement(
    db,
    sql,
    values,
    (stmt) => {
      // A change that answers rows (RETURNING) has made its change by its first row:
      // refused before it runs, it leaves nothing behind, as on the host.
      if (stmt.getColumnNames().length > 0 && writes(db, stmt)) throw EXECUTE_RETURNED_ROWS;
      const producedRow = stmt.step();
      stmt.reset();
      if (producedRow) throw EXECUTE_RETURNED_ROWS;
      return currentResult(db, totalBefore);
    },
    () => currentResult(db, totalBefore),
  );
}

function selectRows(db: Database, sql: string, values: readonly Bound[]): RowObject[] {
  return withStatement(
    db,
    sql,
    values,
    (stmt) => {
      // A select only reads, as on the host.
      if (writes(db, stmt)) throw SELECT_WRITES;
      const build = rowBuilder(stmt.getColumnNames());
      const rows: RowObject[] = [];
      while (stmt.step()) rows.push(build(stmt.get()));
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
      const values = Array.from(resolveRefs(params ?? [], results), toBound);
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
