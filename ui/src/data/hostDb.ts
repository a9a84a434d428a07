// FarmDb on the desktop: each call becomes one of the host's commands
// db_execute, db_select and db_batch. No value is converted here.
import { invoke } from '../host/invoke';
import type { ExecResult, FarmDb, RowObject, SqlParam, Stmt } from './farmDb';

export function hostDb(): FarmDb {
  return {
    execute(sql: string, params: readonly SqlParam[] = []): Promise<ExecResult> {
      return invoke('db_execute', { sql, params });
    },
    async select<T extends object = RowObject>(sql: string, params: readonly SqlParam[] = []): Promise<T[]> {
      // The host answers column objects; the caller names their shape.
      return (await invoke('db_select', { sql, params })) as unknown as T[];
    },
    batch(stmts: readonly Stmt[]): Promise<ExecResult[]> {
      return invoke('db_batch', { stmts: stmts.map(({ sql, params }) => ({ sql, params: params ?? [] })) });
    },
  };
}
