// The import of a sync document into a farm held in sql.js (`importJson`):
// the host's checks, then its merge row by row by uid and modification time,
// in one transaction with the import's audit row.
//
// Only tests reach it: the merge corpus, the parity with the devhost and the
// multi-copy runs. The program's imports, the site sync's included, run the
// host's merge. It stays because a second reading of the merge rules, run on
// the same corpus, pins what the host's merge must do.
//
// Invariants (those of the host's merge):
//  1. Everything from BEGIN to COMMIT is undone by ROLLBACK on any failure,
//     and `sync_lock` is left empty either way.
//  2. A row deleted here is never brought back, not even through an alias; a
//     deletion in the file wins over any change here.
//  3. No name from the file reaches SQL text unless it is a local column name.
//  4. Clash values of the rows that pass 1 overwrites are parked before it and
//     all replaced by it, so clashes are tested against the table as the file
//     leaves it; a renamed row is stamped after the file's version.
//  5. Names of zones, treatment and feed types match and clash by `foldName`,
//     as the forms compare them; at equal times references compare as the uid
//     the copies agree on, so equal content never counts as a change.
import type { Database } from 'sql.js';
import type { SyncSummary } from '../../host/invoke';
import { toBound } from '../engine/browserDb';
import { foldName, NAME_MAX_CHARS } from '../../data/checks';
import { capFarmName, compareDocumentValues, cutChars, documentValue, isFarmIdentity, NOT_SYNC_FILE, UPDATE_APP, wholeOrZero } from './syncDocument';
import { countsInSummary, findSyncedTable, isLocalSetting, quoteIdent, sourceTableFor, SYNCED_TABLES, type SyncedTable } from './syncTables';
import { withSql, type Bound, type SyncSql } from './syncSql';

export const UPDATE_OTHER = 'UPDATE_OTHER';
export const OTHER_FARM = 'OTHER_FARM';

const COUNT_MAX = 2 ** 32 - 1;
/** The host's cap on a text no form caps (a tag...). */
const TEXT_MAX_CHARS = 2 ** 20;

interface LocalRow {
  rowid: number;
  mtime: number;
}
interface LocalColumn {
  name: string;
  notNull: boolean;
}
interface DeferredRef {
  table: string;
  rowid: number;
  column: string;
  parent: string;
  parentUid: string;
}
interface Layout {
  mapped: [at: number, column: string][];
  parkable: LocalColumn[];
  uidAt: number;
  mtimeAt: number | null;
  sourceTypeAt: number | null;
  nameAt: number | null;
  localMtime: boolean;
}
interface Incoming {
  uid: string;
  time: number;
  local: LocalRow | null;
}

type Doc = Record<string, unknown>;

function addCount(summary: SyncSummary, key: 'added' | 'updated' | 'deleted' | 'recorded', n: number): void {
  summary[key] = Math.min(COUNT_MAX, summary[key] + Math.max(0, n));
}

function nowMillis(): number {
  return Math.max(0, Date.now());
}

/** The SQL value of a JSON value, as the host binds it. */
function sqlValue(value: unknown): Bound {
  return toBound(value === undefined ? null : value);
}

function localColumns(sql: SyncSql, table: string): LocalColumn[] {
  const out: LocalColumn[] = [];
  sql.each(`PRAGMA table_info(${quoteIdent(table)})`, (row) => out.push({ name: String(row[1]), notNull: Number(row[3]) !== 0 }));
  return out;
}

const tombKey = (table: string, uid: string): string => `${table}\u001f${uid}`;

/** Each feed type: its booked-up-to date and the date of its latest automatic move. */
const FEED_BOOKED =
  'SELECT id, auto_until, (SELECT max(date) FROM feed_moves m WHERE m.type_id = t.id AND m.auto = 1) FROM feed_types t';

/**
 * One automatic move per feed type and month: when the type's row is strictly
 * newer on one side (?1 here, ?2 in the file), that side's move, booked at the
 * rate and state it kept; else the largest. ?3 lists the automatic moves held
 * here before the merge.
 */
const KEEP_ONE_AUTO_MOVE =
  'DELETE FROM feed_moves WHERE auto = 1 AND id NOT IN (SELECT id FROM (SELECT id, ROW_NUMBER() OVER ' +
  '(PARTITION BY type_id, substr(date, 1, 7) ORDER BY CASE ' +
  'WHEN type_id IN (SELECT value FROM json_each(?1)) THEN id NOT IN (SELECT value FROM json_each(?3)) ' +
  'WHEN type_id IN (SELECT value FROM json_each(?2)) THEN id IN (SELECT value FROM json_each(?3)) ELSE 0 END, ' +
  'qty DESC, uid) AS rn FROM feed_moves WHERE auto = 1) WHERE rn = 1)';

class Merger {
  private readonly tombstones = new Set<string>();
  private readonly deferred: DeferredRef[] = [];
  private readonly parked = new Set<number>();
  private readonly nextSuffix = new Map<string, number>();
  /** The next animal code to give once a code clashed: above every code of the farm and of the file. */
  private nextCode: bigint | null = null;
  /** The file's animal codes, read when the first code clashes. */
  private fileCodes: unknown[] = [];
  /** The file's member of the table being merged, and its values by table and column, read at their first rename. */
  private fileMember: { cols: unknown[]; rows: unknown[] } = { cols: [], rows: [] };
  private readonly fileValues = new Map<string, Set<string>>();
  /** Feed types whose row this merge weighed, by which side is strictly newer. */
  private readonly feedTypesNewer = { local: [] as number[], file: [] as number[] };

  constructor(
    private readonly sql: SyncSql,
    private readonly summary: SyncSummary,
  ) {}

  run(doc: Doc, adopt: boolean, farmId: string): void {
    if (adopt) {
      this.sql.run("INSERT INTO settings (key, value) VALUES ('syncFarmId', ?1) ON CONFLICT(key) DO UPDATE SET value = ?1", [farmId]);
    }
    this.mergeSettings(doc, adopt);
    const booked = this.feedBookedBefore();
    this.sql.each('SELECT tbl, uid FROM sync_tombstones', ([tbl, uid]) => this.tombstones.add(tombKey(String(tbl), String(uid))));
    const tables = doc.tables;
    if (tables !== null && typeof tables === 'object' && !Array.isArray(tables)) {
      for (const t of SYNCED_TABLES) {
        if (Object.hasOwn(tables, t.name)) this.mergeTable(t, (tables as Doc)[t.name]);
      }
    }
    this.settleDeferred();
    this.applyFileTombstones(doc);
    const dup = this.sql.run(KEEP_ONE_AUTO_MOVE, [
      JSON.stringify(this.feedTypesNewer.local),
      JSON.stringify(this.feedTypesNewer.file),
      JSON.stringify(booked.moves),
    ]);
    addCount(this.summary, 'deleted', dup);
    this.settleFeedBooking(booked.types);
  }

  /**
   * Two versions of one automatic move, each grown by its own copy's bookings
   * since the copies last met: the version of the side whose feed type is
   * newer, booked at the rate and state it kept; else the larger, which no lack
   * of stock held back. Null when neither decides, and the times do.
   */
  private autoMoveWins(layout: Layout, row: unknown[], rowid: number): boolean | null {
    let fileQty: number | null = null;
    let fileAuto = false;
    for (const [at, column] of layout.mapped) {
      if (at >= row.length) continue;
      const v = sqlValue(row[at]);
      if (column === 'auto') fileAuto = v === 1 || v === 1n;
      if (column === 'qty' && (typeof v === 'number' || typeof v === 'bigint')) fileQty = Number(v);
    }
    if (!fileAuto || fileQty === null) return null;
    const found = this.sql.one(
      "SELECT type_id, qty FROM feed_moves WHERE rowid = ? AND auto = 1 AND typeof(qty) IN ('integer', 'real')",
      [rowid],
    );
    if (!found) return null;
    const type = Number(found[0]);
    const qty = Number(found[1]);
    if (this.feedTypesNewer.file.includes(type)) return true;
    if (this.feedTypesNewer.local.includes(type)) return false;
    return fileQty !== qty ? fileQty > qty : null;
  }

  /** Each feed type's booked-up-to date and latest automatic move, and the automatic moves, before the merge. */
  private feedBookedBefore(): { types: Map<number, [until: string | null, latest: string | null]>; moves: number[] } {
    const types = new Map<number, [string | null, string | null]>();
    this.sql.each(FEED_BOOKED, ([id, until, latest]) => types.set(Number(id), [until as string | null, latest as string | null]));
    const moves: number[] = [];
    this.sql.each('SELECT id FROM feed_moves WHERE auto = 1', ([id]) => moves.push(Number(id)));
    return { types, moves };
  }

  /**
   * Brings each feed type's booked-up-to date back in line with its automatic
   * moves, which the merge may have taken from the other copy: down to the
   * latest move when the merge took local days away, or when the type's row
   * brought a later date than its moves cover; up to it when it is later.
   */
  private settleFeedBooking(before: Map<number, [string | null, string | null]>): void {
    const changes: [string, number][] = [];
    this.sql.each(FEED_BOOKED, ([id, until, latest]) => {
      const now = until as string | null;
      const last = latest as string | null;
      if (now === null || last === null) return;
      const [was, lastWas] = before.get(Number(id)) ?? [null, null];
      let target = now;
      if (lastWas !== null && last < lastWas) target = last;
      else if (was !== null && now > was && last < now) target = last > was ? last : was;
      if (last > target) target = last;
      if (target !== now) changes.push([target, Number(id)]);
    });
    for (const params of changes) this.sql.run('UPDATE feed_types SET auto_until = ? WHERE id = ?', params);
  }

  /** The local row of `uid` in `table`, directly or through an alias. */
  findLocalRowByUid(table: string, uid: string): LocalRow | null {
    const direct = this.rowWithUid(table, uid);
    if (direct) return direct;
    const alias = this.aliasedUid(table, uid);
    return alias === null ? null : this.rowWithUid(table, alias);
  }

  private aliasedUid(table: string, uid: string): string | null {
    const row = this.sql.one('SELECT local_uid FROM sync_alias WHERE tbl = ? AND other_uid = ?', [table, uid]);
    return row ? String(row[0]) : null;
  }

  private rowWithUid(table: string, uid: string): LocalRow | null {
    const row = this.sql.one(`SELECT rowid, COALESCE(mtime, 0) FROM ${table} WHERE uid = ?`, [uid]);
    return row ? { rowid: Number(row[0]), mtime: Number(row[1]) } : null;
  }

  private localId(parent: string, value: unknown): number | null {
    return typeof value === 'string' ? (this.findLocalRowByUid(parent, value)?.rowid ?? null) : null;
  }

  private mergeSettings(doc: Doc, adopt: boolean): void {
    const list = doc.settings;
    if (!Array.isArray(list)) return;
    for (const e of list as unknown[]) {
      if (!Array.isArray(e) || typeof e[0] !== 'string') continue;
      const key = e[0];
      if (isLocalSetting(key)) continue;
      let value: unknown = e.length > 1 ? e[1] : null;
      if (key === 'farmName' && typeof value === 'string') value = capFarmName(value);
      const time = wholeOrZero(e[2]);
      const local = this.sql.one('SELECT COALESCE(mtime, 0), value FROM settings WHERE key = ?', [key]);
      // At equal times the greater value wins, as for rows.
      const tieWon = local !== null && time === Number(local[0]) && compareDocumentValues(value, documentValue(local[1] ?? null)) > 0;
      if (!(adopt || !local || time > Number(local[0]) || tieWon)) continue;
      this.sql.run('INSERT INTO settings (key, value, mtime) VALUES (?1, ?2, ?3) ON CONFLICT(key) DO UPDATE SET value = ?2, mtime = ?3', [
        key,
        sqlValue(value),
        sqlValue(time),
      ]);
    }
  }

  private incoming(table: SyncedTable, layout: Layout, row: unknown): Incoming | null {
    if (!Array.isArray(row)) return null;
    const uid: unknown = row[layout.uidAt];
    if (typeof uid !== 'string') return null;
    if (this.tombstones.has(tombKey(table.name, uid))) return null;
    const time = layout.mtimeAt === null ? 0 : wholeOrZero(row[layout.mtimeAt]);
    return { uid, time, local: this.findLocalRowByUid(table.name, uid) };
  }

  private mergeTable(table: SyncedTable, member: unknown): void {
    const locals = localColumns(this.sql, table.name);
    const object = member !== null && typeof member === 'object' && !Array.isArray(member) ? (member as Doc) : {};
    const cols: unknown[] = Array.isArray(object.cols) ? object.cols : [];
    const rows: unknown[] = Array.isArray(object.rows) ? object.rows : [];

    const layout: Layout = { mapped: [], parkable: [], uidAt: 0, mtimeAt: null, sourceTypeAt: null, nameAt: null, localMtime: false };
    let uidAt: number | null = null;
    const taken = new Set<string>();
    cols.forEach((name, i) => {
      if (typeof name !== 'string') return;
      if (name === 'uid' && uidAt === null) uidAt = i;
      if (name === 'mtime' && layout.mtimeAt === null) layout.mtimeAt = i;
      if (name === 'source_type' && layout.sourceTypeAt === null) layout.sourceTypeAt = i;
      if (name === 'name' && layout.nameAt === null) layout.nameAt = i;
      if (name === 'id' || taken.has(name)) return;
      if (locals.some((c) => c.name === name)) {
        layout.mapped.push([i, name]);
        taken.add(name);
      }
    });
    if (uidAt === null) return;
    layout.uidAt = uidAt;
    this.fileMember = { cols, rows };
    if (table.name === 'animals') {
      const codeAt = cols.indexOf('code');
      if (codeAt >= 0) this.fileCodes = rows.map((row) => (Array.isArray(row) ? (row as unknown[])[codeAt] : undefined));
    }
    for (const c of locals) {
      if (c.name === 'mtime') layout.localMtime = true;
      if (taken.has(c.name) && table.clashes.includes(c.name)) layout.parkable.push(c);
    }

    // Pass 1: the rows known here that the file changes, in file order.
    const updates: [row: unknown[], incoming: Incoming][] = [];
    // The rows not known here, for pass 2.
    const unknown: unknown[] = [];
    for (const row of rows) {
      const inc = this.incoming(table, layout, row);
      if (inc && !inc.local) unknown.push(row);
      if (inc?.local && this.fileWins(table, layout, row as unknown[], inc)) updates.push([row as unknown[], inc]);
    }
    this.parkClashValues(table, layout, updates);
    const written = new Set<number>();
    for (const [row, inc] of updates) {
      const rowid = inc.local!.rowid;
      if (written.has(rowid)) {
        // A second file row for one local row is weighed against what the first one wrote.
        inc.local = this.findLocalRowByUid(table.name, inc.uid);
      }
      written.add(rowid);
      this.writeRow(table, layout, row, inc);
    }
    // Every parked row was written: clash tables have no required reference to skip one.
    if (this.parked.size > 0) throw new Error('a parked row was not written');

    // Pass 2: the rows new here.
    for (const row of unknown) this.mergeNewRow(table, layout, row);
  }

  /**
   * Frees the clash values of the local rows that pass 1 is about to
   * overwrite: a nullable value parks as NULL, any other as itself followed by
   * U+001F and the rowid. Runs under the sync lock, so the rows keep their mtime.
   */
  private parkClashValues(table: SyncedTable, layout: Layout, updates: readonly [unknown[], Incoming][]): void {
    this.parked.clear();
    if (layout.parkable.length === 0) return;
    const sets = layout.parkable.map((c) => {
      const column = quoteIdent(c.name);
      return `${column} = ${c.notNull ? `${column} || char(31) || rowid` : 'NULL'}`;
    });
    const text = `UPDATE ${table.name} SET ${sets.join(', ')} WHERE rowid = ?`;
    for (const [, inc] of updates) {
      const rowid = inc.local!.rowid;
      if (this.parked.has(rowid)) continue;
      this.parked.add(rowid);
      this.sql.run(text, [rowid]);
    }
  }

  /**
   * A file row unknown here when the table's passes began: deleted through its
   * alias, matched by name, or added; or weighed against what an earlier row
   * of its uid wrote in this pass.
   */
  private mergeNewRow(table: SyncedTable, layout: Layout, row: unknown): void {
    const inc = this.incoming(table, layout, row);
    if (!inc) return;
    const items = row as unknown[];
    if (inc.local) {
      this.writeRow(table, layout, items, inc);
      return;
    }
    if (table.nameKeyed || table.name === 'treatment_animals') {
      // A row matched earlier, and deleted here since: the file's row is deleted too.
      const alias = this.aliasedUid(table.name, inc.uid);
      if (alias !== null && this.tombstones.has(tombKey(table.name, alias))) {
        const recorded = this.sql.run(
          'INSERT OR IGNORE INTO sync_tombstones (tbl, uid, mtime) SELECT tbl, ?2, mtime FROM sync_tombstones WHERE tbl = ?1 AND uid = ?3',
          [table.name, inc.uid, alias],
        );
        addCount(this.summary, 'recorded', recorded);
        return;
      }
      if (!table.nameKeyed) inc.local = this.matchPair(table, layout, items, inc.uid);
      else if (layout.nameAt !== null && layout.nameAt < items.length) {
        inc.local = this.matchByName(table.name, items[layout.nameAt], inc.uid);
      }
    }
    this.writeRow(table, layout, items, inc);
  }

  /**
   * The local row of the same pair as a new row of a table that is a pair of
   * references (a ewe ticked in one treatment on both copies), recorded as an
   * alias of the file's uid.
   */
  private matchPair(table: SyncedTable, layout: Layout, row: unknown[], fileUid: string): LocalRow | null {
    const ids: number[] = [];
    for (const ref of table.refs) {
      const at = layout.mapped.find(([, column]) => column === ref.column)?.[0];
      const id = at === undefined || at >= row.length ? null : this.localId(ref.parent, row[at]);
      if (id === null) return null;
      ids.push(id);
    }
    const where = table.refs.map((r) => `${quoteIdent(r.column)} = ?`).join(' AND ');
    const found = this.sql.one(`SELECT rowid, COALESCE(mtime, 0), uid FROM ${table.name} WHERE ${where}`, ids);
    if (!found) return null;
    this.sql.run('INSERT OR REPLACE INTO sync_alias (tbl, other_uid, local_uid) VALUES (?, ?, ?)', [table.name, fileUid, found[2] as Bound]);
    return { rowid: Number(found[0]), mtime: Number(found[1]) };
  }

  /**
   * Whether the file's version replaces the local row: the newer one wins. At
   * equal times the one whose values, as a document carries them (references as
   * the uids the copies agree on), come later in column-name order wins, so that
   * every copy keeps the same version whichever it meets first; equal values
   * keep the local row.
   */
  private fileWins(table: SyncedTable, layout: Layout, row: unknown[], inc: Incoming): boolean {
    const local = inc.local!;
    if (table.name === 'feed_types' && inc.time !== local.mtime) {
      this.feedTypesNewer[inc.time > local.mtime ? 'file' : 'local'].push(local.rowid);
    }
    if (table.name === 'feed_moves') {
      const decided = this.autoMoveWins(layout, row, local.rowid);
      if (decided !== null) return decided;
    }
    if (inc.time !== local.mtime) return inc.time > local.mtime;
    const order = layout.mapped.filter(([, c]) => c !== 'uid' && c !== 'mtime').sort(([, a], [, b]) => (a < b ? -1 : a > b ? 1 : 0));
    const mine = this.localDocumentRow(table, order.map(([, c]) => c), local.rowid);
    for (let i = 0; i < order.length; i++) {
      const [at, column] = order[i]!;
      const ref = table.refs.find((r) => r.column === column);
      const theirs: unknown = at < row.length ? (row[at] ?? null) : null;
      const c = compareDocumentValues(ref ? this.agreedReference(ref.parent, theirs) : theirs, mine[i] ?? null);
      if (c !== 0) return c > 0;
    }
    return false;
  }

  /** The values of `columns` of a local row as a document carries them. */
  private localDocumentRow(table: SyncedTable, columns: string[], rowid: number): unknown[] {
    const hasSourceId = columns.includes('source_id');
    const text = `SELECT ${columns.map((c) => `${quoteIdent(c)}, `).join('')}${hasSourceId ? 'source_type' : 'NULL'} FROM ${table.name} WHERE rowid = ?`;
    const found = this.sql.one(text, [rowid]);
    const out: unknown[] = columns.map((_, i) => (found ? documentValue(found[i] ?? null) : null));
    const sourceType = found ? documentValue(found[columns.length] ?? null) : null;
    columns.forEach((column, i) => {
      const ref = table.refs.find((r) => r.column === column);
      let parent: string | null;
      if (ref) parent = ref.parent;
      else if (column === 'source_id') parent = typeof sourceType === 'string' ? sourceTableFor(table.name, sourceType) : null;
      else return;
      out[i] = parent ? this.parentUid(parent, out[i]) : null;
    });
    return out;
  }

  /** The uid the copies agree on for the row of `parent` whose id is `value`, or null. */
  private parentUid(parent: string, value: unknown): unknown {
    if (typeof value !== 'number' || !Number.isInteger(value)) return null;
    const row = this.sql.one(`SELECT uid FROM ${parent} WHERE id = ?`, [value]);
    const uid = row ? documentValue(row[0] ?? null) : null;
    return typeof uid === 'string' ? this.agreedUid(parent, uid) : uid;
  }

  /** A reference from the file as the uid the copies agree on for its local row; unchanged when none answers to it. */
  private agreedReference(parent: string, value: unknown): unknown {
    if (typeof value !== 'string') return value;
    if (this.rowWithUid(parent, value)) return this.agreedUid(parent, value);
    const alias = this.aliasedUid(parent, value);
    return alias !== null && this.rowWithUid(parent, alias) ? this.agreedUid(parent, alias) : value;
  }

  /**
   * The local row `localUid` of `parent` as every copy that has met this one
   * names it: the least of its own uid and the other copies' uids matched to it
   * by name, so that equal content compares equal.
   */
  private agreedUid(parent: string, localUid: string): string {
    const row = this.sql.one(
      'SELECT MIN(u) FROM (SELECT ?1 AS u UNION ALL SELECT other_uid FROM sync_alias WHERE tbl = ?2 AND local_uid = ?1)',
      [localUid, parent],
    );
    return row && typeof row[0] === 'string' ? row[0] : localUid;
  }

  /** Writes the file row over `inc.local` when the file's is strictly newer, or adds it. */
  private writeRow(table: SyncedTable, layout: Layout, row: unknown[], inc: Incoming): void {
    const item = (at: number | null): unknown => (at !== null && at < row.length ? row[at] : undefined);
    const fileTime = inc.time;
    const local = inc.local;
    // A parked row was weighed before its clash values were parked.
    if (local && !this.parked.has(local.rowid) && !this.fileWins(table, layout, row, inc)) return;

    const values: [column: string, value: Bound][] = [];
    const deferred: DeferredRef[] = [];
    for (const [at, column] of layout.mapped) {
      const value = item(at) ?? null;
      const ref = table.refs.find((r) => r.column === column);
      if (ref) {
        if (value === null) {
          values.push([column, null]);
          continue;
        }
        const id = this.localId(ref.parent, value);
        if (id !== null) {
          values.push([column, id]);
        } else if (ref.required) {
          return; // the row cannot stand without its parent
        } else {
          values.push([column, null]);
          if (typeof value === 'string') deferred.push({ table: table.name, rowid: 0, column, parent: ref.parent, parentUid: value });
        }
      } else if (column === 'source_id') {
        const type = item(layout.sourceTypeAt);
        const parent = typeof type === 'string' ? sourceTableFor(table.name, type) : null;
        values.push([column, parent ? this.localId(parent, value) : null]);
      } else {
        values.push([column, sqlValue(value)]);
      }
    }
    const kept = local ? values.filter(([column]) => column !== 'uid') : values;

    if (this.renameClashes(table, kept, local?.rowid ?? null) && layout.localMtime) {
      // Later than the file's version even when this clock is behind the other copy's,
      // so that the rename travels back.
      const stamp = Math.max(nowMillis(), fileTime < Number.MAX_SAFE_INTEGER ? fileTime + 1 : fileTime);
      const at = kept.find(([column]) => column === 'mtime');
      if (at) at[1] = stamp;
      else kept.push(['mtime', stamp]);
    }

    let rowid: number;
    if (local) {
      rowid = local.rowid;
      this.parked.delete(rowid);
      if (kept.length > 0) {
        const text = `UPDATE ${table.name} SET ${kept.map(([c]) => `${quoteIdent(c)} = ?`).join(', ')} WHERE rowid = ?`;
        this.sql.run(text, [...kept.map(([, v]) => v), rowid]);
      }
      if (countsInSummary(table.name)) addCount(this.summary, 'updated', 1);
    } else {
      const verb = table.name === 'treatment_animals' ? 'INSERT OR IGNORE INTO' : 'INSERT INTO';
      const text = `${verb} ${table.name} (${kept.map(([c]) => quoteIdent(c)).join(', ')}) VALUES (${kept.map(() => '?').join(', ')})`;
      if (this.sql.run(text, kept.map(([, v]) => v)) === 0) return; // an existing pair: dropped without a count
      if (countsInSummary(table.name)) addCount(this.summary, 'added', 1);
      rowid = Number(this.sql.one('SELECT last_insert_rowid()')![0]);
    }
    for (const d of deferred) this.deferred.push({ ...d, rowid });
  }

  /**
   * The local namesake of a new row, recorded as an alias of the file's uid. A
   * text name matches as the forms compare names (see `rowsNamed`); any other
   * value as SQLite compares it.
   */
  private matchByName(table: string, name: unknown, fileUid: string): LocalRow | null {
    const select = `SELECT rowid, COALESCE(mtime, 0), uid FROM ${table}`;
    let row;
    if (typeof name === 'string') {
      const same = this.rowsNamed(table, name, null)[0];
      row = same === undefined ? null : this.sql.one(`${select} WHERE rowid = ?`, [same]);
    } else {
      row = this.sql.one(`${select} WHERE name = ?`, [sqlValue(name)]);
    }
    if (!row) return null;
    this.sql.run('INSERT OR REPLACE INTO sync_alias (tbl, other_uid, local_uid) VALUES (?, ?, ?)', [table, fileUid, row[2] as Bound]);
    return { rowid: Number(row[0]), mtime: Number(row[1]) };
  }

  /**
   * The rows of name-keyed `table`, other than `except`, whose name is `name` as
   * the forms compare names (`foldName`; SQLite's NOCASE folds A to Z only): the
   * one spelled exactly so first, then by rowid.
   */
  private rowsNamed(table: string, name: string, except: number | null): number[] {
    const folded = foldName(name);
    const found: [inexact: number, rowid: number][] = [];
    this.sql.each(`SELECT rowid, name FROM ${table}`, ([rowid, current]) => {
      if (Number(rowid) !== except && foldName(String(current)) === folded) found.push([current === name ? 0 : 1, Number(rowid)]);
    });
    return found.sort(([a, x], [b, y]) => a - b || x - y).map(([, rowid]) => rowid);
  }

  private valueTaken(table: string, column: string, value: Bound, rowid: number | null): boolean {
    if (value === null) return false;
    if (typeof value === 'string' && column === 'name' && findSyncedTable(table)?.nameKeyed) {
      return this.rowsNamed(table, value, rowid).length > 0;
    }
    return this.sql.one(`SELECT rowid FROM ${table} WHERE ${quoteIdent(column)} = ? AND rowid IS NOT ?`, [value, rowid]) !== null;
  }

  /**
   * One past the highest "S-" number of the farm and of the file, zero-filled
   * to four digits, then the next ones in turn, kept for the merge. Numbers
   * that do not fit (SQLite reads them as the largest integer) are skipped;
   * should the code still be taken, the lowest free number is used.
   */
  private nextAnimalCode(): string {
    const numbers =
      "(SELECT CAST(SUBSTR(code, 3) AS INTEGER) AS n FROM animals WHERE code LIKE 'S-%') WHERE n >= 0 AND n < 9223372036854775807";
    const codeOf = (n: bigint) => `S-${String(n).padStart(4, '0')}`;
    if (this.nextCode === null) {
      const top = this.sql.one(`SELECT MAX(n) FROM ${numbers}`, [], true)?.[0];
      let highest = top == null ? null : BigInt(top as unknown as bigint);
      for (const code of this.fileCodes) {
        if (typeof code !== 'string') continue;
        const n = this.sql.one(
          "SELECT n FROM (SELECT CAST(SUBSTR(?1, 3) AS INTEGER) AS n WHERE ?1 LIKE 'S-%') WHERE n >= 0 AND n < 9223372036854775807",
          [code],
          true,
        )?.[0];
        if (n != null && (highest === null || BigInt(n as unknown as bigint) > highest)) highest = BigInt(n as unknown as bigint);
      }
      this.nextCode = highest === null ? 1n : highest + 1n;
    }
    const code = codeOf(this.nextCode);
    if (!this.valueTaken('animals', 'code', code, null) && this.nextCode < 9223372036854775807n) {
      this.nextCode += 1n;
      return code;
    }
    const lowest = this.sql.one(
      `SELECT MIN(n + 1) FROM (SELECT n FROM ${numbers} UNION ALL SELECT 0) WHERE printf('S-%04d', n + 1) NOT IN (SELECT code FROM animals)`,
      [],
      true,
    )?.[0];
    return codeOf(lowest == null ? 1n : BigInt(lowest as unknown as bigint));
  }

  /** Whether a row of the file's member being merged holds `value` in `column`; names compare as the forms compare them. */
  private heldInFile(table: SyncedTable, column: string, value: string): boolean {
    const folded = column === 'name' && table.nameKeyed;
    const key = tombKey(table.name, column);
    let values = this.fileValues.get(key);
    if (!values) {
      values = new Set();
      const at = this.fileMember.cols.indexOf(column);
      for (const row of at < 0 ? [] : this.fileMember.rows) {
        const v: unknown = Array.isArray(row) ? (row as unknown[])[at] : undefined;
        if (typeof v === 'string') values.add(folded ? foldName(v) : v);
      }
      this.fileValues.set(key, values);
    }
    return values.has(folded ? foldName(value) : value);
  }

  /** Replaces clashing unique values; true when anything was renamed. */
  private renameClashes(table: SyncedTable, values: [string, Bound][], rowid: number | null): boolean {
    let any = false;
    for (const clash of table.clashes) {
      const entry = values.find(([column]) => column === clash);
      if (!entry || !this.valueTaken(table.name, clash, entry[1], rowid)) continue;
      const old = typeof entry[1] === 'string' ? entry[1] : '';
      let fresh: string;
      if (clash === 'code') {
        fresh = this.nextAnimalCode();
      } else {
        // The search goes on from the last number given for this value in this merge.
        // The name takes no value another row of the file brings, and fits its column.
        const key = tombKey(table.name, `${clash}\u001f${old}`);
        const cap = clash === 'name' ? NAME_MAX_CHARS : TEXT_MAX_CHARS;
        let n = this.nextSuffix.get(key) ?? 2;
        for (;; n++) {
          const suffix = ` (${n})`;
          fresh = `${cutChars(old, cap - suffix.length)}${suffix}`;
          if (!this.heldInFile(table, clash, fresh) && !this.valueTaken(table.name, clash, fresh, rowid)) break;
        }
        this.nextSuffix.set(key, n);
      }
      this.summary.renamed.push(`${old} \u2192 ${fresh}`);
      entry[1] = fresh;
      any = true;
    }
    return any;
  }

  private settleDeferred(): void {
    for (const d of this.deferred) {
      const parent = this.findLocalRowByUid(d.parent, d.parentUid);
      if (parent) this.sql.run(`UPDATE ${d.table} SET ${quoteIdent(d.column)} = ? WHERE rowid = ?`, [parent.rowid, d.rowid]);
    }
  }

  private applyFileTombstones(doc: Doc): void {
    const list = doc.tombstones;
    if (!Array.isArray(list)) return;
    for (const e of list as unknown[]) {
      if (!Array.isArray(e) || e.length < 2 || typeof e[0] !== 'string' || typeof e[1] !== 'string') continue;
      const table = findSyncedTable(e[0]);
      if (!table) continue;
      const uid = e[1];
      const time = wholeOrZero(e[2]);
      const local = this.findLocalRowByUid(table.name, uid);
      if (local) {
        const deleted = this.sql.run(`DELETE FROM ${table.name} WHERE rowid = ?`, [local.rowid]);
        if (countsInSummary(table.name)) addCount(this.summary, 'deleted', deleted);
      }
      const recorded = this.sql.run('INSERT OR IGNORE INTO sync_tombstones (tbl, uid, mtime) VALUES (?, ?, ?)', [table.name, uid, sqlValue(time)]);
      addCount(this.summary, 'recorded', recorded);
    }
  }
}

/**
 * Sets broken nullable references to NULL and deletes rows whose required
 * reference is broken, for at most ten rounds; deletions count in `summary`.
 */
export function repairForeignKeys(sql: SyncSql, summary: SyncSummary): void {
  const columns = new Map<string, LocalColumn[]>();
  for (let round = 0; round < 10; round++) {
    const found: [table: string, rowid: number, fk: number][] = [];
    sql.each('PRAGMA foreign_key_check', (row) => found.push([String(row[0]), Number(row[1]), Number(row[3])]));
    if (found.length === 0) return;
    for (const [table, rowid, fk] of found) {
      let column: string | null = null;
      sql.each(`PRAGMA foreign_key_list(${quoteIdent(table)})`, (row) => {
        if (column === null && Number(row[0]) === fk) column = String(row[3]);
      });
      let locals = columns.get(table);
      if (!locals) {
        locals = localColumns(sql, table);
        columns.set(table, locals);
      }
      const nullable = column !== null && locals.some((c) => c.name === column && !c.notNull);
      if (nullable) {
        sql.run(`UPDATE ${quoteIdent(table)} SET ${quoteIdent(column!)} = NULL WHERE rowid = ?`, [rowid]);
      } else {
        // A row named by two violations is deleted and counted once.
        addCount(summary, 'deleted', sql.run(`DELETE FROM ${quoteIdent(table)} WHERE rowid = ?`, [rowid]));
      }
    }
  }
}

function memberText(doc: Doc, key: string): string {
  const value = doc[key];
  return typeof value === 'string' ? capFarmName(value) : '';
}

/** The audit row's details: the summary's members in ascending key order. */
export function auditDetails(summary: SyncSummary): string {
  const { added, deleted, exportedAt, device, renamed, updated } = summary;
  return JSON.stringify({ added, deleted, exportedAt, from: device, renamed, updated });
}

/**
 * Imports `doc` into the farm held in `db`, as the host imports a sync file:
 * the schema and identity checks, then the merge and its audit row in one
 * transaction. Throws an Error whose message is the error text (UPDATE_APP,
 * UPDATE_OTHER, NOT_SYNC_FILE, OTHER_FARM or the database's); the farm is
 * then as it was.
 */
export function importJson(db: Database, doc: Doc, force: boolean): SyncSummary {
  return withSql(db, (sql) => {
    const version = sql.one('SELECT version FROM schema_version');
    if (!version) throw new Error('Query returned no rows');
    const fileSchema = wholeOrZero(doc.schema);
    if (fileSchema > Number(version[0])) throw new Error(UPDATE_APP);
    if (fileSchema < Number(version[0])) throw new Error(UPDATE_OTHER);

    const farmId = doc.farmId;
    if (!isFarmIdentity(farmId)) throw new Error(NOT_SYNC_FILE);
    const localValue = sql.one('SELECT value FROM settings WHERE key = ?', ['syncFarmId'])?.[0];
    const localId = localValue == null ? null : String(localValue);
    const animals = Number(sql.one('SELECT COUNT(*) FROM animals')![0]);
    const same = localId !== null && localId === farmId;
    const adopt = animals === 0 && !same;
    if (animals !== 0 && localId !== null && !same && !force) throw new Error(OTHER_FARM);

    const summary: SyncSummary = {
      added: 0,
      updated: 0,
      deleted: 0,
      recorded: 0,
      renamed: [],
      farmName: memberText(doc, 'farmName'),
      device: memberText(doc, 'device'),
      exportedAt: memberText(doc, 'exportedAt'),
    };
    db.run('BEGIN');
    try {
      db.exec('PRAGMA defer_foreign_keys = ON; DELETE FROM sync_lock; INSERT INTO sync_lock VALUES (1);');
      new Merger(sql, summary).run(doc, adopt, farmId);
      repairForeignKeys(sql, summary);
      db.exec('DELETE FROM sync_lock;');
      sql.run("INSERT INTO audit_log (action, entity, details) VALUES ('sync', 'farm', ?)", [auditDetails(summary)]);
      db.run('COMMIT');
    } catch (failure) {
      // A refused COMMIT leaves the transaction open; any other failure too.
      try {
        db.run('ROLLBACK');
      } catch {
        // already ended
      }
      try {
        db.run('DELETE FROM sync_lock');
      } catch {
        // a farm without the table failed earlier with its own message
      }
      throw failure instanceof Error ? failure : new Error(String(failure));
    }
    return summary;
  });
}
