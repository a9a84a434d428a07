// The repository: its frame (settings, animal codes, the one animal insert and
// the animal record check) and `FarmRepository`, the frame with every operation
// family bound in its constructor, so the class works imported alone. Audit statements and the translation of uniqueness
// failures are in batch.ts. Every change runs its checks first, then writes all its
// statements, audit rows last, as one batch; a failed batch writes nothing
// and, since codes follow the highest one stored, uses up no animal code.
import { auditStmt } from './batch';
import { checkMeasure, checkName, checkOptionalDay } from './checks';
import { DomainError } from './domainError';
import { today as localToday } from './dates';
import type { FarmDb, RowRef, SqlParam, Stmt } from './farmDb';
import { cleanText } from './input';
import { bindOperations, type RepositoryOperations } from './operations';
import type { Repo } from './repoCore';
import { settingsDefaults, type FarmSettings, type SettingKey } from './rules';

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

export interface RepositoryOptions {
  /** Today's local date text; tests pass a fixed day. */
  today?: () => string;
}

export function animalCode(n: number): string {
  return `S-${String(n).padStart(4, '0')}`;
}

function settingText(value: unknown): string {
  if (typeof value === 'boolean') return value ? '1' : '0';
  return String(value);
}

/** Settings, codes and the animal record: what every operation family builds on. */
export class RepositoryFrame {
  readonly db: FarmDb;
  protected readonly today: () => string;

  constructor(db: FarmDb, options: RepositoryOptions = {}) {
    this.db = db;
    this.today = options.today ?? localToday;
  }

  async getSettings(): Promise<FarmSettings> {
    const rows = await this.db.select<{ key: string; value: string | null }>('SELECT key, value FROM settings');
    const settings: FarmSettings = { ...settingsDefaults };
    const target = settings as unknown as Record<string, unknown>;
    for (const { key, value } of rows) {
      if (!Object.prototype.hasOwnProperty.call(settingsDefaults, key)) continue;
      const fallback = settingsDefaults[key as SettingKey];
      const text = value ?? '';
      if (typeof fallback === 'number') {
        // A damaged number keeps its default rather than spreading NaN.
        const n = Number(text);
        target[key] = Number.isFinite(n) ? n : fallback;
      } else if (typeof fallback === 'boolean') {
        target[key] = text === '1';
      } else {
        target[key] = text;
      }
    }
    return settings;
  }

  async saveSettings(changes: Partial<FarmSettings>): Promise<void> {
    if ('farmName' in changes) checkName(changes.farmName);
    for (const [key, value] of Object.entries(changes)) {
      const fallback = settingsDefaults[key as SettingKey];
      if (typeof fallback === 'number' && typeof value === 'number' && Number.isFinite(value)) {
        if (!Number.isInteger(value) || value < 0) throw new DomainError('bad_count');
      }
    }
    const stmts: Stmt[] = [];
    for (const [key, value] of Object.entries(changes)) {
      // A number that is not finite is missing: the stored value stays.
      if (value === undefined || (typeof value === 'number' && !Number.isFinite(value))) continue;
      stmts.push({
        sql: 'INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value',
        params: [key, settingText(value)],
      });
    }
    stmts.push(auditStmt('update', 'settings', null, changes));
    await this.db.batch(stmts);
  }

  /** The next n free animal codes, in increasing order. */
  async nextCodes(n: number): Promise<string[]> {
    const rows = await this.db.select<{ m: number | null }>(
      "SELECT MAX(CAST(SUBSTR(code, 3) AS INTEGER)) AS m FROM animals WHERE code LIKE 'S-%'",
    );
    const first = (rows[0]?.m ?? 0) + 1;
    return Array.from({ length: Math.max(0, Math.floor(n)) }, (_, i) => animalCode(first + i));
  }

  insertAnimalStmt(
    code: string,
    a: AnimalInput,
    origin: AnimalOrigin,
    entryDate: string,
    links: AnimalLinks = {},
  ): Stmt {
    const params: SqlParam[] = [
      code,
      cleanText(a.ear_tag),
      cleanText(a.name),
      a.sex,
      cleanText(a.breed),
      cleanText(a.birth_date),
      a.birth_date_estimated ? 1 : 0,
      a.dam_id ?? null,
      a.sire_id ?? null,
      origin,
      entryDate,
      links.purchase_id ?? null,
      checkMeasure(a.purchase_price, 'bad_amount'),
      links.lambing_id ?? null,
      checkMeasure(a.birth_weight, 'bad_amount'),
      a.photo || null,
      cleanText(a.notes),
      a.sex === 'M' && a.is_breeder ? 1 : 0,
      a.zone_id ? a.zone_id : null,
    ];
    return {
      sql:
        'INSERT INTO animals (code, ear_tag, name, sex, breed, birth_date, birth_date_estimated, dam_id, sire_id, ' +
        'origin, entry_date, purchase_id, purchase_price, lambing_id, birth_weight, photo, notes, is_breeder, zone_id) ' +
        'VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)',
      params,
    };
  }

  /** Throws the first domain error that the record breaks. */
  validateAnimal(a: AnimalInput): void {
    if (a.sex !== 'F' && a.sex !== 'M') throw new DomainError('sex_required');
    checkOptionalDay(a.birth_date, this.today());
    checkMeasure(a.purchase_price, 'bad_amount');
    checkMeasure(a.birth_weight, 'bad_amount');
  }
}

/** The frame with every operation family bound to it: `repo.recordBirth(...)` and the like. */
// The constructor binds the operations onto the instance; this interface declares them on the class.
// eslint-disable-next-line @typescript-eslint/no-unsafe-declaration-merging
export interface FarmRepository extends RepositoryOperations {}
// eslint-disable-next-line @typescript-eslint/no-unsafe-declaration-merging
export class FarmRepository extends RepositoryFrame {
  constructor(db: FarmDb, options: RepositoryOptions = {}) {
    super(db, options);
    // The frame's `today` is protected; the families read it through `Repo`.
    Object.assign(this, bindOperations(this as unknown as Repo));
  }
}
