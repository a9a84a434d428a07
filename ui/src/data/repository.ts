// The repository: its frame (settings, animal codes, the one animal insert and
// the animal record check) and `FarmRepository`, the frame with every operation
// family bound in its constructor, so the class works imported alone. Audit statements and the translation of uniqueness
// failures are in batch.ts. Every change runs its checks first, then writes all its
// statements, audit rows last, as one batch; a failed batch writes nothing
// and, since codes follow the highest one stored, uses up no animal code.
import { auditStmt } from './batch';
import { checkMeasure, checkMoney, checkName, checkNameLength, checkOptionalDay, MEASURE_BOUND } from './checks';
import { DomainError } from './domainError';
import { today as localToday } from './dates';
import type { FarmDb, SqlParam, Stmt } from './farmDb';
import { cleanText } from './input';
import { bindOperations, type RepositoryOperations } from './operations';
import type { AnimalInput, AnimalLinks, AnimalOrigin, Repo } from './repoCore';
import { settingsDefaults, type FarmSettings, type SettingKey } from './rules';

export type { AnimalInput, AnimalLinks, AnimalOrigin, Sex } from './repoCore';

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
export class RepositoryFrame implements Omit<Repo, 'today'> {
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
        // Once stored, a figure past the bound would be refused by every later save of the settings form.
        if (!Number.isInteger(value) || value < 0 || value > MEASURE_BOUND) throw new DomainError('bad_count');
      }
    }
    const stored = new Map(
      (await this.db.select<{ key: string; value: string | null }>('SELECT key, value FROM settings')).map((r) => [r.key, r.value]),
    );
    const stmts: Stmt[] = [];
    for (const [key, value] of Object.entries(changes)) {
      // A number that is not finite is missing: the stored value stays.
      if (value === undefined || (typeof value === 'number' && !Number.isFinite(value))) continue;
      // A key given back as stored is no change: nothing is written for it.
      if (stored.has(key) && stored.get(key) === settingText(value)) continue;
      stmts.push({
        sql: 'INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value',
        params: [key, settingText(value)],
      });
    }
    if (stmts.length === 0) return;
    stmts.push(auditStmt('update', 'settings', null, changes));
    await this.db.batch(stmts);
  }

  /**
   * The next n free animal codes, in increasing order: after the highest "S-"
   * number. Numbers that neither engine reads exactly (SQLite stops at 2^63−1,
   * a JavaScript number counts exactly to 2^53−1) are skipped; should a code
   * after the highest still be taken, the lowest free numbers are given.
   */
  async nextCodes(n: number): Promise<string[]> {
    const count = Math.max(0, Math.floor(n));
    const rows = await this.db.select<{ m: number | null }>(
      "SELECT MAX(n) AS m FROM (SELECT CAST(SUBSTR(code, 3) AS INTEGER) AS n FROM animals WHERE code LIKE 'S-%') " +
        'WHERE n >= 0 AND n <= ?',
      [Number.MAX_SAFE_INTEGER - count],
    );
    const first = (rows[0]?.m ?? 0) + 1;
    const codes = Array.from({ length: count }, (_, i) => animalCode(first + i));
    if (count === 0) return codes;
    const taken = await this.db.select<{ code: string }>(
      'SELECT code FROM animals WHERE code IN (SELECT value FROM json_each(?))',
      [JSON.stringify(codes)],
    );
    return taken.length ? this.lowestFreeCodes(count) : codes;
  }

  /** The n lowest numbers whose code no animal holds. */
  private async lowestFreeCodes(count: number): Promise<string[]> {
    const rows = await this.db.select<{ code: string }>("SELECT code FROM animals WHERE code LIKE 'S-%'");
    const held = new Set(rows.map((row) => row.code.toUpperCase()));
    const codes: string[] = [];
    for (let k = 1; codes.length < count; k++) {
      const code = animalCode(k);
      if (!held.has(code)) codes.push(code);
    }
    return codes;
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
      checkMoney(a.purchase_price, 'bad_amount'),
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
    // The form's breed box caps what is typed; a caller without it is held to the same length.
    checkNameLength(a.breed);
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
