// Prepared statements of one sync run on a sql.js database, kept by their text
// and freed together. Parameters bind as the host binds them. Used by the front
// end's sync document and merge, which only tests reach (see syncMerge.ts).
import type { Database, SqlValue, Statement } from 'sql.js';
import { toBound } from '../engine/browserDb';

export type Bound = ReturnType<typeof toBound>;
export type Row = SqlValue[];

export class SyncSql {
  private readonly cache = new Map<string, Statement>();

  constructor(readonly db: Database) {}

  private prepared(sql: string, params: readonly Bound[]): Statement {
    let st = this.cache.get(sql);
    if (!st) {
      st = this.db.prepare(sql);
      this.cache.set(sql, st);
    }
    st.bind(params as never);
    return st;
  }

  /** Runs a statement; gives the number of rows it changed. */
  run(sql: string, params: readonly Bound[] = []): number {
    const st = this.prepared(sql, params);
    try {
      st.step();
    } finally {
      st.reset();
    }
    return this.db.getRowsModified();
  }

  /** The first row, or null. */
  one(sql: string, params: readonly Bound[] = [], bigInts = false): Row | null {
    const st = this.prepared(sql, params);
    try {
      // sql.js reads 64-bit integers exactly only when asked; its typings omit the option.
      const get = st.get.bind(st) as (params: null, config: { useBigInt: boolean }) => Row;
      return st.step() ? get(null, { useBigInt: bigInts }) : null;
    } finally {
      st.reset();
    }
  }

  /** Every row, in the order the engine gives them. */
  each(sql: string, visit: (row: Row) => void, params: readonly Bound[] = []): void {
    const st = this.prepared(sql, params);
    try {
      while (st.step()) visit(st.get());
    } finally {
      st.reset();
    }
  }

  free(): void {
    for (const st of this.cache.values()) st.free();
    this.cache.clear();
  }
}

/** Runs `work` with a statement cache that is freed afterwards, whatever happens. */
export function withSql<T>(db: Database, work: (sql: SyncSql) => T): T {
  const sql = new SyncSql(db);
  try {
    return work(sql);
  } finally {
    sql.free();
  }
}
