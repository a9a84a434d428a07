// The sync document on the front end: built from an in-memory farm
// (`exportJson`), written as a sync file (`encode`), and read back from one
// with the host's checks and bounds (`decode`). Only tests reach it, beside
// the front end's merge (see syncMerge.ts): the program's sync files are
// written and read by the host.
import type { Database, SqlValue } from 'sql.js';
import { localMinute } from '../../sync/exportName';
import { gunzipWithin, gzipBytes } from '../../sync/gzip';
import { quoteIdent, sourceTableFor, SYNCED_TABLES, isLocalSetting, type RefColumn } from './syncTables';
import { withSql, type SyncSql } from './syncSql';

export const SYNC_FORMAT = 'morva-farm-sync';
export const NOT_SYNC_FILE = 'NOT_SYNC_FILE';
export const UPDATE_APP = 'UPDATE_APP';

/** Bounds on what a file may unpack to; a document needs a depth of 5. */
export const MAX_INFLATED = 2 ** 30;
export const MAX_DEPTH = 32;

/** Farm names, and every other text of a file's head, past this many characters are cut, as the host cuts them. */
export const FARM_NAME_MAX_CHARS = 80;

/** The head texts a reader keeps or shows: cut as they are read, so none travels at any length. */
export const HEAD_TEXTS = ['farmName', 'device', 'exportedAt', 'appVersion'] as const;

/** `text` cut after its first `chars` characters (code points), never inside one. */
export function cutChars(text: string, chars: number): string {
  let i = 0;
  for (let n = 0; i < text.length && n < chars; n++) {
    i += (text.codePointAt(i) ?? 0) > 0xffff ? 2 : 1;
  }
  return text.slice(0, i);
}

/** `name` cut after its first FARM_NAME_MAX_CHARS characters (code points), never inside one. */
export function capFarmName(name: string): string {
  return cutChars(name, FARM_NAME_MAX_CHARS);
}

/** A farm's identity as every copy makes it: 24 lower-case hexadecimal characters. */
export const isFarmIdentity = (value: unknown): value is string => typeof value === 'string' && /^[0-9a-f]{24}$/.test(value);

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

export interface SyncDocument {
  format: string;
  formatVersion: number;
  schema: number;
  farmId: string;
  farmName: string;
  animals: number;
  device: string;
  exportedAt: string;
  settings: JsonValue[][];
  tombstones: JsonValue[][];
  tables: Record<string, { cols: string[]; rows: JsonValue[][] }>;
}

const lossy = new TextDecoder('utf-8');

/** A column value as the document carries it: a BLOB as its bytes read as UTF-8, an infinite REAL as null. */
export function documentValue(value: SqlValue): JsonValue {
  if (value instanceof Uint8Array) return lossy.decode(value);
  if (typeof value === 'number' && !Number.isFinite(value)) return null;
  return value;
}

function rank(value: unknown): number {
  if (value === null || value === undefined) return 0;
  if (typeof value === 'number' || typeof value === 'boolean') return 1;
  if (typeof value === 'string') return 2;
  return 3;
}

/**
 * A fixed order on document values, the same as the host's: null, then numbers
 * (false and true as 0 and 1), then texts by code point (the order of their
 * UTF-8 bytes), then arrays and objects, which only a foreign file holds, all alike.
 */
export function compareDocumentValues(a: unknown, b: unknown): number {
  const ra = rank(a);
  const rb = rank(b);
  if (ra !== rb) return ra < rb ? -1 : 1;
  if (ra === 1) {
    const x = Number(a);
    const y = Number(b);
    return x < y ? -1 : y < x ? 1 : 0;
  }
  if (ra === 2) {
    const x = a as string;
    const y = b as string;
    let i = 0;
    // Equal code points take equal code units, so one index serves both texts.
    while (i < x.length && i < y.length) {
      const cx = x.codePointAt(i)!;
      const cy = y.codePointAt(i)!;
      if (cx !== cy) return cx < cy ? -1 : 1;
      i += cx > 0xffff ? 2 : 1;
    }
    return x.length === y.length ? 0 : x.length < y.length ? -1 : 1;
  }
  return 0;
}

function settingText(sql: SyncSql, key: string): string | null {
  const value = sql.one('SELECT value FROM settings WHERE key = ?', [key])?.[0];
  return value == null ? null : String(value instanceof Uint8Array ? lossy.decode(value) : value);
}

/** The farm's `syncFarmId`, made on the first export; a NULL value counts as missing. */
function farmIdentity(sql: SyncSql): string {
  const known = settingText(sql, 'syncFarmId');
  if (known !== null) return known;
  const fresh = String(sql.one('SELECT lower(hex(randomblob(12)))')?.[0]);
  sql.run("INSERT INTO settings (key, value) VALUES ('syncFarmId', ?1) ON CONFLICT(key) DO UPDATE SET value = ?1", [fresh]);
  return fresh;
}

function singleInt(sql: SyncSql, query: string): number {
  const row = sql.one(query);
  if (!row) throw new Error('Query returned no rows');
  return Number(row[0]);
}

function idMap(sql: SyncSql, table: string): Map<number, string> {
  const out = new Map<number, string>();
  sql.each(`SELECT id, uid FROM ${table}`, ([id, uid]) => {
    // A uid that is not text cannot identify a row.
    if (typeof uid !== 'string') throw new Error(`Invalid column type at index: 1, name: uid, table: ${table}`);
    out.set(Number(id), uid);
  });
  return out;
}

function columnNames(sql: SyncSql, table: string): string[] {
  const out: string[] = [];
  sql.each(`PRAGMA table_info(${table})`, (row) => {
    const name = String(row[1]);
    if (name !== 'id') out.push(name);
  });
  if (out.length === 0) throw new Error(`no such table: ${table}`);
  return out;
}

function parentUid(maps: Map<string, Map<number, string>>, parent: string, value: JsonValue): JsonValue {
  if (typeof value !== 'number' || !Number.isInteger(value)) return null;
  return maps.get(parent)?.get(value) ?? null;
}

/**
 * The sync document of the farm held in `db`. Writes one row, the new
 * `syncFarmId`, when the farm has none; it stays even when a later step throws.
 */
export function exportJson(db: Database): SyncDocument {
  return withSql(db, (sql) => {
    const farmId = farmIdentity(sql);
    const maps = new Map<string, Map<number, string>>();
    for (const t of SYNCED_TABLES) if (t.name !== 'treatment_animals') maps.set(t.name, idMap(sql, t.name));

    const tables: SyncDocument['tables'] = {};
    for (const t of SYNCED_TABLES) {
      const cols = columnNames(sql, t.name);
      const refAt: (RefColumn | undefined)[] = cols.map((c) => t.refs.find((r) => r.column === c));
      const typeAt = cols.indexOf('source_type');
      const sourceAt = cols.indexOf('source_id');
      const rows: JsonValue[][] = [];
      sql.each(`SELECT ${cols.map(quoteIdent).join(', ')} FROM ${t.name}`, (values) => {
        const row = values.map(documentValue);
        for (let c = 0; c < row.length; c++) {
          const ref = refAt[c];
          if (ref) {
            row[c] = parentUid(maps, ref.parent, row[c] ?? null);
          } else if (c === sourceAt) {
            const type = typeAt >= 0 ? row[typeAt] : null;
            const parent = typeof type === 'string' ? sourceTableFor(t.name, type) : null;
            row[c] = parent ? parentUid(maps, parent, row[c] ?? null) : null;
          }
        }
        rows.push(row);
      });
      tables[t.name] = { cols, rows };
    }

    const settings: JsonValue[][] = [];
    sql.each('SELECT key, value, mtime FROM settings', ([key, value, mtime]) => {
      const k = documentValue(key ?? null);
      if (typeof k !== 'string' || isLocalSetting(k)) return;
      settings.push([k, documentValue(value ?? null), mtime == null ? 0 : documentValue(mtime)]);
    });
    const tombstones: JsonValue[][] = [];
    sql.each('SELECT tbl, uid, mtime FROM sync_tombstones', (row) => tombstones.push(row.map(documentValue)));

    return {
      format: SYNC_FORMAT,
      formatVersion: 1,
      schema: singleInt(sql, 'SELECT version FROM schema_version'),
      farmId,
      farmName: settingText(sql, 'farmName') ?? '',
      animals: singleInt(sql, "SELECT COUNT(*) FROM animals WHERE status='active'"),
      device: 'web',
      exportedAt: localMinute(new Date()),
      settings,
      tombstones,
      tables,
    };
  });
}

/** The sync file of a document: its compact JSON text, gzipped. */
export function encode(document: unknown): Promise<Uint8Array> {
  return gzipBytes(new TextEncoder().encode(JSON.stringify(document)));
}

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]!) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

/**
 * Whether the last eight bytes are the trailer of `text`. A gzip stream may
 * stop at the end of its first member and leave what follows unread; the
 * trailer of that member is then not the file's last eight bytes.
 */
function endsWithTrailerOf(bytes: Uint8Array, text: Uint8Array): boolean {
  if (bytes.length < 18) return false;
  const view = new DataView(bytes.buffer, bytes.byteOffset + bytes.length - 8, 8);
  return view.getUint32(0, true) === crc32(text) && view.getUint32(4, true) === text.length % 2 ** 32;
}

/** The deepest nesting of arrays and objects in JSON text, counted outside strings. */
export function jsonNestingDepth(text: string): number {
  let depth = 0;
  let deepest = 0;
  let inString = false;
  let escaped = false;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (escaped) escaped = false;
      else if (c === 0x5c) escaped = true;
      else if (c === 0x22) inString = false;
    } else if (c === 0x22) {
      inString = true;
    } else if (c === 0x5b || c === 0x7b) {
      deepest = Math.max(deepest, ++depth);
    } else if ((c === 0x5d || c === 0x7d) && depth > 0) {
      depth--;
    }
  }
  return deepest;
}

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

/** A JSON value from text, or undefined where the host's parser refuses it (a lone surrogate escape). */
function parseJson(text: string): unknown {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return undefined;
  }
  // Only an escape can give a lone surrogate here: look further only when one is written.
  if (/\\u[dD][89a-fA-F]/.test(text)) {
    let lone = false;
    JSON.parse(text, (key, v: unknown) => {
      if (LONE_SURROGATE.test(key) || (typeof v === 'string' && LONE_SURROGATE.test(v))) lone = true;
      return v;
    });
    if (lone) return undefined;
  }
  return value;
}

/** A JSON number written as a whole number within the signed 64-bit range; null for anything else. */
export function wholeNumber(value: unknown): number | null {
  return typeof value === 'number' && Number.isInteger(value) && Math.abs(value) < 2 ** 63 ? value : null;
}

export function wholeOrZero(value: unknown): number {
  return wholeNumber(value) ?? 0;
}

/**
 * The document of a sync file. Rejects with NOT_SYNC_FILE (not exactly one
 * gzip member, damaged, inflating past 1 GiB, not UTF-8, not JSON, nested
 * deeper than 32, wrong marker) or UPDATE_APP (a newer `formatVersion`). A
 * byte-order mark before the JSON is skipped, as the host's parser skips it.
 */
export async function decode(bytes: Uint8Array): Promise<Record<string, unknown>> {
  const fail = (code: string) => new Error(code);
  let inflated: Uint8Array | null;
  try {
    inflated = await gunzipWithin(bytes, MAX_INFLATED);
  } catch {
    throw fail(NOT_SYNC_FILE);
  }
  if (!inflated || !endsWithTrailerOf(bytes, inflated)) throw fail(NOT_SYNC_FILE);
  let text: string;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(inflated);
  } catch {
    throw fail(NOT_SYNC_FILE);
  }
  if (jsonNestingDepth(text) > MAX_DEPTH) throw fail(NOT_SYNC_FILE);
  const doc = parseJson(text);
  if (doc === null || typeof doc !== 'object' || Array.isArray(doc)) throw fail(NOT_SYNC_FILE);
  const record = doc as Record<string, unknown>;
  if (record.format !== SYNC_FORMAT) throw fail(NOT_SYNC_FILE);
  // Only the whole number 1 is this format (absent: a file from before the
  // member); any number above it is a newer one, anything else no sync file.
  if (Object.hasOwn(record, 'formatVersion')) {
    const given = record.formatVersion;
    if (typeof given === 'number' && given > 1) throw fail(UPDATE_APP);
    if (wholeNumber(given) !== 1) throw fail(NOT_SYNC_FILE);
  }
  for (const key of HEAD_TEXTS) {
    const text = record[key];
    if (typeof text === 'string') record[key] = capFarmName(text);
  }
  return record;
}
