// The database interface that the schema runner and the repository use,
// whatever engine answers it (the desktop host or sql.js in memory).

/** A reference to the row id inserted by an earlier statement of the same batch. */
export interface RowRef {
  $ref: number;
}

/** One parameter value; booleans, arrays and objects are mapped the way the host maps them. */
export type SqlParam =
  | null
  | undefined
  | boolean
  | number
  | string
  | RowRef
  | readonly unknown[]
  | { readonly [key: string]: unknown };

/** A column value as the interface returns it. */
export type SqlValue = null | number | string;

export type RowObject = Record<string, SqlValue>;

export interface Stmt {
  sql: string;
  params?: readonly SqlParam[] | null;
}

export interface ExecResult {
  rowsAffected: number;
  lastInsertId: number;
}

/**
 * Every operation rejects with the engine's error text as a plain string.
 * `batch` runs its statements in one transaction: all of them commit or none.
 */
export interface FarmDb {
  execute(sql: string, params?: readonly SqlParam[]): Promise<ExecResult>;
  select<T extends object = RowObject>(sql: string, params?: readonly SqlParam[]): Promise<T[]>;
  batch(stmts: readonly Stmt[]): Promise<ExecResult[]>;
}

/** JSON replacer for values sent to the host: a byte array travels as the array of its numbers. */
export function bytesAsArrays(_key: string, value: unknown): unknown {
  return value instanceof Uint8Array ? Array.from(value) : value;
}
