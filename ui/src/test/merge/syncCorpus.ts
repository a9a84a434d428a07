// The shared merge corpus (tests/fixtures/sync) and its canonical dump, read
// through any FarmDb, so that both engines' farms are compared the same way.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { FarmDb } from '../../data/farmDb';
import { sourceTableFor, SYNCED_TABLES } from './syncTables';

export const corpusDir = resolve(fileURLToPath(import.meta.url), '../../../../../tests/fixtures/sync');
export const farmSchemaSql = readFileSync(join(corpusDir, '../farm-schema.sql'), 'utf8');

export interface CorpusCase {
  name: string;
  localSql: string;
  document: Record<string, unknown>;
  force: boolean;
  expectedSummary: unknown;
  expectedFarm: unknown;
}

export function corpusCases(): CorpusCase[] {
  return readdirSync(corpusDir, { withFileTypes: true })
    .filter((e) => e.isDirectory())
    .map((e) => e.name)
    .sort()
    .map((name) => {
      const read = (file: string) => readFileSync(join(corpusDir, name, file), 'utf8');
      const options = existsSync(join(corpusDir, name, 'case.json')) ? (JSON.parse(read('case.json')) as { force?: boolean }) : {};
      return {
        name,
        localSql: read('local.sql'),
        document: JSON.parse(read('document.json')) as Record<string, unknown>,
        force: options.force ?? false,
        expectedSummary: JSON.parse(read('expected-summary.json')),
        expectedFarm: JSON.parse(read('expected-farm.json')),
      };
    });
}

/** The statements of a corpus SQL file, which holds one statement per line. */
export function statementsOf(sql: string): string[] {
  return sql
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line && !line.startsWith('--'));
}

/** A time written by the clock during the import (after 2001) reads "now". */
const clockFree = (v: unknown): unknown => (typeof v === 'number' && Number.isInteger(v) && v > 1e12 ? 'now' : v);

/** The corpus's canonical dump of a farm; `skipLastAudit` leaves the import's own audit row out. */
export async function canonicalDump(db: FarmDb, skipLastAudit = false): Promise<unknown> {
  const settings = (await db.select<{ key: string; value: unknown; mtime: unknown }>('SELECT key, value, mtime FROM settings ORDER BY key')).map(
    (r) => [r.key, r.value, clockFree(r.mtime)],
  );
  const tables: Record<string, unknown[]> = {};
  for (const t of SYNCED_TABLES) {
    const where = skipLastAudit && t.name === 'audit_log' ? ' WHERE rowid < (SELECT MAX(rowid) FROM audit_log)' : '';
    const rows: unknown[] = [];
    for (const r of await db.select<Record<string, unknown>>(`SELECT * FROM ${t.name}${where} ORDER BY uid`)) {
      const row: Record<string, unknown> = {};
      for (const [col, v] of Object.entries(r)) {
        if (['id', 'created_at', 'updated_at', 'ts'].includes(col)) continue;
        let value = v;
        let parent = t.refs.find((ref) => ref.column === col)?.parent ?? null;
        if (col === 'source_id' && typeof r.source_type === 'string') parent = sourceTableFor(t.name, r.source_type);
        else if (col === 'source_id') value = v === null ? null : '?unlinked';
        if (parent && typeof v === 'number' && Number.isInteger(v)) {
          const p = await db.select<{ uid: unknown }>(`SELECT uid FROM ${parent} WHERE id = ${v}`);
          value = p[0] ? p[0].uid : '?missing';
        }
        row[col] = col === 'mtime' ? clockFree(value) : value;
      }
      rows.push(row);
    }
    if (rows.length) tables[t.name] = rows;
  }
  const tombstones = (await db.select<{ tbl: string; uid: string; mtime: unknown }>('SELECT tbl, uid, mtime FROM sync_tombstones ORDER BY tbl, uid')).map(
    (r) => [r.tbl, r.uid, clockFree(r.mtime)],
  );
  const alias = (await db.select<{ tbl: string; other_uid: string; local_uid: string }>('SELECT tbl, other_uid, local_uid FROM sync_alias ORDER BY tbl, other_uid')).map(
    (r) => [r.tbl, r.other_uid, r.local_uid],
  );
  return { settings, tables, tombstones, alias };
}
