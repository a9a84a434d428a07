// The database interface that the schema runner and the repository use,
// whatever engine answers it (the desktop host; in tests also sql.js in memory).
// Its value types are the host's own, so both engines take and give the same values.
import type { ExecResult, RowObject, SqlParam, Stmt } from '../host/invoke';

export type { ExecResult, RowObject, RowRef, SqlParam, SqlValue, Stmt } from '../host/invoke';
export { bytesAsArrays } from '../host/invoke';

/**
 * Every operation rejects with the engine's error text as a plain string.
 * `batch` runs its statements in one transaction: all of them commit or none.
 */
export interface FarmDb {
  execute(sql: string, params?: readonly SqlParam[]): Promise<ExecResult>;
  select<T extends object = RowObject>(sql: string, params?: readonly SqlParam[]): Promise<T[]>;
  batch(stmts: readonly Stmt[]): Promise<ExecResult[]>;
}
