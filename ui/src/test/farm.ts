// The one fresh-farm helper of the front end's tests: real sql.js databases
// (empty, migrated, or a migrated farm with a repository whose today is
// fixed), rows read past the interface under test, and a farm served through
// the fake host.
import { expect } from 'vitest';
import { browserDb, type BrowserDb } from './engine/browserDb';
import type { FarmDb } from '../data/farmDb';
import { migrate } from '../data/migrate';
import { FarmRepository } from '../data/repository';
import type { FakeBridge } from './fakeBridge';

export const TODAY = '2025-06-15';

export interface TestFarm {
  db: BrowserDb;
  repo: FarmRepository;
}

/** A database without a schema. */
export function emptyDb(): Promise<BrowserDb> {
  return browserDb();
}

// Migrating costs some thirty times as much as opening an image: a test file
// (each runs in a worker of its own) migrates one farm, and every test opens
// its own copy of that image. The migration tests migrate `emptyDb` for real.
let migrated: Promise<Uint8Array> | undefined;

function migratedImage(): Promise<Uint8Array> {
  migrated ??= (async () => {
    const db = await browserDb();
    await migrate(db);
    const image = db.exportBytes();
    db.raw.close();
    return image;
  })();
  return migrated;
}

/** A database with the farm schema and nothing else: a fresh copy of a migrated farm. */
export async function farmDb(): Promise<BrowserDb> {
  return browserDb(await migratedImage());
}

export async function testFarm(today: string = TODAY): Promise<TestFarm> {
  const db = await farmDb();
  return { db, repo: new FarmRepository(db, { today: () => today }) };
}

/** Lets the fake host answer the SQL bridge's commands from `db`, as the host answers them from its open farm. */
export function serveFarm(bridge: FakeBridge, db: FarmDb): void {
  bridge.on('db_execute', ({ sql, params }) => db.execute(sql, params));
  bridge.on('db_select', ({ sql, params }) => db.select(sql, params));
  bridge.on('db_batch', ({ stmts }) => db.batch(stmts));
}

/** Rows read on the engine directly, not through the interface under test. */
export function rows(db: BrowserDb, sql: string, params: (string | number | null)[] = []): Record<string, unknown>[] {
  const stmt = db.raw.prepare(sql);
  try {
    stmt.bind(params);
    const out: Record<string, unknown>[] = [];
    while (stmt.step()) out.push(stmt.getAsObject());
    return out;
  } finally {
    stmt.free();
  }
}

export function count(db: BrowserDb, table: string): number {
  return Number(rows(db, `SELECT COUNT(*) AS n FROM ${table}`)[0]!.n);
}

/** The schema objects as SQLite records them, for comparisons. */
export function schemaOf(db: BrowserDb): Record<string, unknown>[] {
  return rows(db, "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name");
}

/** The audit rows, oldest first, with their details parsed. */
export function audit(db: BrowserDb): { action: string; entity: string; entity_id: number | null; details: unknown }[] {
  return rows(db, 'SELECT action, entity, entity_id, details FROM audit_log ORDER BY id').map((r) => ({
    action: r.action as string,
    entity: r.entity as string,
    entity_id: r.entity_id as number | null,
    details: r.details == null ? null : JSON.parse(r.details as string),
  }));
}

/** Row counts of every table, to show that a refused operation wrote nothing. */
export function snapshot(db: BrowserDb): Record<string, number> {
  const tables = rows(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
  return Object.fromEntries(tables.map((t) => [t.name as string, count(db, t.name as string)]));
}

/** Expects the call to fail with the domain error `code` and to leave every table as it was. */
export async function expectRefused(farm: TestFarm, call: () => Promise<unknown>, code: string): Promise<void> {
  const before = snapshot(farm.db);
  await expect(call()).rejects.toMatchObject({ code });
  expect(snapshot(farm.db)).toEqual(before);
}
