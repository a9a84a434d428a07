// What the operation families need of the repository frame. The families are
// plain functions over this view; `FarmRepository` binds them as its methods.
import { DomainError } from './domainError';
import type { RepositoryFrame } from './repository';

export type Repo = Pick<
  RepositoryFrame,
  'db' | 'getSettings' | 'saveSettings' | 'nextCodes' | 'insertAnimalStmt' | 'validateAnimal'
> & {
  /** Today's local date text (fixed in tests). */
  readonly today: () => string;
};

/** A period of a list; a missing end is open. */
export interface Period {
  from?: string | null;
  to?: string | null;
}

/** The two ends of a period, both included. */
export function periodBounds(period: Period = {}): [string, string] {
  return [period.from || '0000-01-01', period.to || '9999-12-31'];
}

/** The parent label: "#" and the ear tag when there is one, else the code. */
export function parentLabel(alias: string): string {
  return `COALESCE('#' || NULLIF(TRIM(${alias}.ear_tag), ''), ${alias}.code)`;
}

/**
 * Refuses the edit of a row that is no longer stored: a sync or a restore may
 * remove it while its dialog is open, and an update of nothing is no save.
 */
export async function requireRow(repo: Repo, table: 'zones' | 'treatment_types' | 'feed_types', id: number): Promise<void> {
  const [row] = await repo.db.select(`SELECT 1 AS here FROM ${table} WHERE id = ?`, [id]);
  if (!row) throw new DomainError('gone');
}
