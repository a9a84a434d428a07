// FarmDb on the desktop: each call becomes one of the host's commands
// db_execute, db_select and db_batch. No value is converted here.
import { loadInvoke } from '../host/invoke';
import type { ExecResult, FarmDb, RowObject, SqlParam, Stmt } from './farmDb';

export function hostDb(): FarmDb {
  return {
    async execute(sql: string, params: readonly SqlParam[] = []): Promise<ExecResult> {
      const invoke = await loadInvoke();
      return invoke<ExecResult>('db_execute', { sql, params });
    },
    async select<T extends object = RowObject>(sql: string, params: readonly SqlParam[] = []): Promise<T[]> {
      const invoke = await loadInvoke();
      return invoke<T[]>('db_select', { sql, params });
    },
    async batch(stmts: readonly Stmt[]): Promise<ExecResult[]> {
      const invoke = await loadInvoke();
      return invoke<ExecResult[]>('db_batch', {
        stmts: stmts.map(({ sql, params }) => ({ sql, params: params ?? [] })),
      });
    },
  };
}
