// What the operation families need of the repository frame, and the animal
// record it takes. The families are plain functions over this view;
// `FarmRepository` binds them as its methods.
import { DomainError } from './domainError';
import type { FarmDb, RowRef, Stmt } from './farmDb';
import type { FarmSettings } from './rules';

export type Sex = 'F' | 'M';
export type AnimalOrigin = 'initial' | 'purchased' | 'born';

/** The animal record that the animal forms hand to the repository. */
export interface AnimalInput {
  ear_tag?: string | null;
  name?: string | null;
  sex: Sex | string;
  breed?: string | null;
  birth_date?: string | null;
  birth_date_estimated?: boolean | number | null;
  dam_id?: number | null;
  sire_id?: number | null;
  purchase_price?: number | string | null;
  birth_weight?: number | string | null;
  photo?: string | null;
  notes?: string | null;
  is_breeder?: boolean | number | null;
  zone_id?: number | null;
}

export interface AnimalLinks {
  purchase_id?: number | RowRef | null;
  lambing_id?: number | RowRef | null;
}

export interface Repo {
  readonly db: FarmDb;
  getSettings(): Promise<FarmSettings>;
  saveSettings(changes: Partial<FarmSettings>): Promise<void>;
  /** The next n free animal codes, in increasing order. */
  nextCodes(n: number): Promise<string[]>;
  /** The one statement that inserts an animal. */
  insertAnimalStmt(code: string, a: AnimalInput, origin: AnimalOrigin, entryDate: string, links?: AnimalLinks): Stmt;
  /** Throws the first domain error that the record breaks. */
  validateAnimal(a: AnimalInput): void;
  /** Today's local date text (fixed in tests). */
  readonly today: () => string;
}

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
