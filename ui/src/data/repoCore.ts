// What the operation families need of the repository frame. The families are
// plain functions over this view; `FarmRepository` binds them as its methods.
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
