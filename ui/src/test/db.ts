// Fresh real databases for tests.
import { browserDb, type BrowserDb } from '../data/browserDb';
import { migrate } from '../data/migrate';

export function emptyDb(): Promise<BrowserDb> {
  return browserDb();
}

export async function farmDb(): Promise<BrowserDb> {
  const db = await browserDb();
  await migrate(db);
  return db;
}

/** Rows of a query run on the engine directly, bypassing the interface under test. */
export function rawRows(db: BrowserDb, sql: string): Record<string, unknown>[] {
  const [result] = db.raw.exec(sql);
  if (!result) return [];
  return result.values.map((values) => Object.fromEntries(result.columns.map((c, i) => [c, values[i]])));
}

/** The schema objects as SQLite records them, for comparisons. */
export function schemaOf(db: BrowserDb): Record<string, unknown>[] {
  return rawRows(db, "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name");
}
