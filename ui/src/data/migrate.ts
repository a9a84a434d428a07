// Brings a farm database to the current schema, one transaction per version.
// A failing version rolls back with its version number; earlier versions of
// the same call stay committed, and the next opening resumes where it stopped.
import type { FarmDb } from './farmDb';
import { farmIndexes, migrations, SCHEMA_VERSION, type Migration } from './schema';
import { syncUpdateTriggerStatements } from './syncLayer';

/**
 * Applies the migrations of `list` that the database lacks and gives the
 * version reached. A stored version at or above the list's length runs
 * nothing. Rejects with the failing statement's error text, unchanged.
 */
export async function runMigrations(db: FarmDb, list: readonly Migration[]): Promise<number> {
  await db.execute('CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)');
  const rows = await db.select<{ version: number }>('SELECT version FROM schema_version');
  const first = rows[0];
  let version = first ? Number(first.version) : 0;
  if (!first) await db.execute('INSERT INTO schema_version (version) VALUES (0)');

  while (version < list.length) {
    const next = list[version];
    if (!next) break;
    await db.batch([
      ...next.statements.map((sql) => ({ sql, params: [] })),
      { sql: `UPDATE schema_version SET version = ${version + 1}`, params: [] },
    ]);
    version += 1;
  }
  return version;
}

/** What every farm of the current schema gets after its migrations, new or old. */
export const afterMigrations: readonly string[] = [...farmIndexes, ...syncUpdateTriggerStatements()];

/**
 * The farm opening's schema step: every migration, then the indexes that a
 * large farm needs and the current update triggers. A database of a later
 * schema is left untouched.
 */
export async function migrate(db: FarmDb): Promise<number> {
  const version = await runMigrations(db, migrations);
  if (version === SCHEMA_VERSION) {
    await db.batch(afterMigrations.map((sql) => ({ sql, params: [] })));
  }
  return version;
}
