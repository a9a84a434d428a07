// A batch under construction. Each statement added hands back the reference
// by which later statements of the same batch name the row it inserts, so
// positions never have to be counted by hand. Audit rows and the translation
// of uniqueness failures live here too, since every change ends with them.
import { DomainError } from './domainError';
import { failureMessage } from './failure';
import type { FarmDb, RowRef, SqlParam, Stmt } from './farmDb';

/** The audit row of a change, to be placed after the statements it describes. */
export function auditStmt(
  action: string,
  entity: string,
  entityId: number | RowRef | null,
  details?: object | null,
): Stmt {
  return {
    sql: 'INSERT INTO audit_log (action, entity, entity_id, details) VALUES (?,?,?,?)',
    params: [action, entity, entityId, details == null ? null : JSON.stringify(details)],
  };
}

/**
 * The condition of an update that must write only when it changes something:
 * true when the stored `cols` differ from the values given for them. An update
 * that changes no value then leaves the row, its times included, as it was.
 * Compared byte for byte: other capitals are a change, whatever the collation.
 */
export function changedCols(cols: readonly string[], values: readonly string[] = cols.map(() => '?')): string {
  return `(${cols.map((c) => `${c} COLLATE BINARY`).join(', ')}) IS NOT (${values.join(', ')})`;
}

/** The update of row `id`'s `cols` to `values`, written only when it changes one of them. */
export function updateIfChanged(
  table: string,
  cols: readonly string[],
  values: readonly SqlParam[],
  id: number,
): Stmt & { params: readonly SqlParam[] } {
  return {
    sql: `UPDATE ${table} SET ${cols.map((c) => `${c}=?`).join(', ')} WHERE id=? AND ${changedCols(cols)}`,
    params: [...values, id, ...values],
  };
}

/** The audit row of an update, written only when the statement just before it changed a row. */
export function auditIfChanged(
  action: string,
  entity: string,
  entityId: number | RowRef | null,
  details?: object | null,
): Stmt {
  const { params } = auditStmt(action, entity, entityId, details);
  return { sql: 'INSERT INTO audit_log (action, entity, entity_id, details) SELECT ?,?,?,? WHERE changes() > 0', params };
}

/** Turns a uniqueness failure on an ear tag or a catalogue name into its domain error. */
export function mapUniqueError(error: unknown): never {
  const text = failureMessage(error);
  if (/UNIQUE.*ear_tag/i.test(text)) throw new DomainError('ear_tag_taken');
  if (/UNIQUE.*(treatment_types|feed_types|zones)\.name/i.test(text)) throw new DomainError('name_taken');
  throw error;
}

/** The audit row of a new record: `create` unless another action is named. */
export interface CreationAudit {
  entity: string;
  details?: object | null;
  action?: string;
}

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

  /**
   * Ends the batch with the audit row of the record that `ref` inserts (none
   * for `null`: lessons are not audited, and a batch may carry its own row),
   * runs it as one transaction and answers the record's new id. A failure
   * writes nothing; a taken ear tag or catalogue name fails as its domain error.
   */
  async insertAudited(db: FarmDb, ref: RowRef, audit: CreationAudit | null): Promise<number> {
    if (audit) this.push(auditStmt(audit.action ?? 'create', audit.entity, ref, audit.details));
    const results = await db.batch(this.stmts).catch(mapUniqueError);
    return results[ref.$ref]!.lastInsertId;
  }
}
