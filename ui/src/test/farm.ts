// A fresh migrated farm on sql.js with a repository whose today is fixed.
import { expect } from 'vitest';
import { browserDb, type BrowserDb } from '../data/browserDb';
import { migrate } from '../data/migrate';
import '../data/operations';
import { FarmRepository } from '../data/repository';

export const TODAY = '2025-06-15';

export interface TestFarm {
  db: BrowserDb;
  repo: FarmRepository;
}

export async function testFarm(today: string = TODAY): Promise<TestFarm> {
  const db = await browserDb();
  await migrate(db);
  return { db, repo: new FarmRepository(db, { today: () => today }) };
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
