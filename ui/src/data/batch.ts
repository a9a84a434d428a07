// A batch under construction. Each statement added hands back the reference
// by which later statements of the same batch name the row it inserts, so
// positions never have to be counted by hand.
import type { RowRef, SqlParam, Stmt } from './farmDb';

export class BatchBuilder {
  readonly stmts: Stmt[] = [];

  /** Appends a statement; the reference stands for the row id it inserts. */
  add(sql: string, params: readonly SqlParam[] = []): RowRef {
    return this.push({ sql, params });
  }

  push(stmt: Stmt): RowRef {
    this.stmts.push(stmt);
    return { $ref: this.stmts.length - 1 };
  }

  get length(): number {
    return this.stmts.length;
  }
}
