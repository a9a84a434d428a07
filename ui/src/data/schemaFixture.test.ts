// The host's tests build farm files from tests/fixtures/farm-schema.sql: the
// exact statements that the migrations run on a new farm. This keeps that file
// in step with the migrations; HARVEL_WRITE_FIXTURES=1 rewrites it.
import { readFileSync, writeFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { browserDb } from './browserDb';
import type { FarmDb } from './farmDb';
import { migrate } from './migrate';

const fixture = new URL('../../../tests/fixtures/farm-schema.sql', import.meta.url);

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
});
