// The host's tests build farm files from tests/fixtures/farm-schema.sql: the
// exact statements that the migrations run on a new farm; the host migrates a
// site copy with src/sync/farm_migrations.inc, the same migrations one version
// at a time. This keeps both in step with the migrations;
// HARVEL_WRITE_FIXTURES=1 rewrites them.
import { readFileSync, writeFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { browserDb } from '../test/engine/browserDb';
import type { FarmDb } from './farmDb';
import { afterMigrations, migrate } from './migrate';
import { migrations } from './schema';

const fixture = new URL('../../../tests/fixtures/farm-schema.sql', import.meta.url);
const hostMigrations = new URL('../../../src/sync/farm_migrations.inc', import.meta.url);

/** The migrations as C++ raw strings: one script per version, then what follows the last. */
function hostMigrationSource(): string {
  const script = (statements: readonly string[]) => statements.map((sql) => `${sql.trim()};\n`).join('');
  const literal = (text: string) => {
    if (text.includes(')sql"')) throw new Error('a migration holds the raw string delimiter');
    return `R"sql(${text})sql"`;
  };
  return [
    '// Generated from ui/src/data/schema.ts and migrate.ts by ui/src/data/schemaFixture.test.ts',
    '// (HARVEL_WRITE_FIXTURES=1 writes it again): the farm migrations, one script per version.',
    '#pragma once',
    '',
    'namespace harvel {',
    '',
    'inline constexpr const char* kFarmMigrations[] = {',
    ...migrations.map((m) => `    ${literal(script(m.statements))},`),
    '};',
    '',
    '// Run after the last migration, on a farm at the current version.',
    `inline constexpr const char* kAfterMigrations = ${literal(script(afterMigrations))};`,
    '',
    '}  // namespace harvel',
    '',
  ].join('\n');
}

async function migrationScript(): Promise<string> {
  const db = await browserDb();
  const statements: string[] = [];
  const recording: FarmDb = {
    execute: (sql, params) => {
      statements.push(sql);
      return db.execute(sql, params);
    },
    select: (sql, params) => db.select(sql, params),
    batch: (stmts) => {
      statements.push(...stmts.map((s) => s.sql));
      return db.batch(stmts);
    },
  };
  await migrate(recording);
  return statements.map((sql) => `${sql.trim()};\n`).join('');
}

describe('farm schema fixture', () => {
  it('holds the statements that the migrations run on a new farm', async () => {
    const script = await migrationScript();
    if (process.env.HARVEL_WRITE_FIXTURES) writeFileSync(fixture, script);
    expect(readFileSync(fixture, 'utf8')).toBe(script);
  });

  it('gives the host the same migrations, one script per version', () => {
    const source = hostMigrationSource();
    if (process.env.HARVEL_WRITE_FIXTURES) writeFileSync(hostMigrations, source);
    expect(readFileSync(hostMigrations, 'utf8')).toBe(source);
  });
});
