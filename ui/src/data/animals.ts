// The flock register: the initial flock, edits, breeding rams, weights,
// purchases with lambs at foot, exits and returns, the animal lists, the
// card and the search by ear tag. No operation deletes an animal.
import { auditIfChanged, auditStmt, BatchBuilder, changedCols, mapUniqueError } from './batch';
import { checkDay, checkMeasure, checkMoney, checkOptionalDay } from './checks';
import { ageInMonths } from './dates';
import { DomainError } from './domainError';
import type { RowObject, SqlParam } from './farmDb';
import { cleanText } from './input';
import { parentLabel, periodBounds, type AnimalInput, type Period, type Repo } from './repoCore';
import { categoryAtAge, type AnimalCategory } from './rules';

export type AnimalStatus = 'active' | 'sold' | 'dead' | 'culled';

export interface AnimalRow {
  id: number;
  code: string;
  ear_tag: string | null;
  name: string | null;
  sex: string;
  breed: string | null;
  birth_date: string | null;
  birth_date_estimated: number;
  dam_id: number | null;
  sire_id: number | null;
  origin: string;
  entry_date: string;
  purchase_id: number | null;
  purchase_price: number | null;
  lambing_id: number | null;
  birth_weight: number | null;
  status: AnimalStatus;
  status_date: string | null;
  status_reason: string | null;
  photo: string | null;
  notes: string | null;
  is_breeder: number;
  zone_id: number | null;
  zone_name: string | null;
  first_lambing: string | null;
  dam_code: string | null;
  sire_code: string | null;
  age_months: number | null;
  category: AnimalCategory;
}

export interface AnimalFilter {
  /** A status, or "all". */
  status?: string | null;
  /** A zone id, "none" for animals without a zone, or "all". */
  zone?: number | string | null;
  search?: string | null;
}

export interface AnimalCard {
  animal: AnimalRow & { separated_date: string | null };
  weights: RowObject[];
  treatments: RowObject[];
  lambings: RowObject[];
  offspring: RowObject[];
  purchase: RowObject | null;
  sale: RowObject | null;
}

export interface Purchase {
  animal: AnimalInput;
  price: number | string | null;
  date: string;
  source?: string | null;
  notes?: string | null;
  lambs?: readonly { sex: string; birth_date?: string | null }[];
}

export interface Exit {
  id: number;
  status: 'sold' | 'dead' | 'culled';
  date: string;
  reason?: string | null;
  price?: number | string | null;
  buyer?: string | null;
  weight?: number | string | null;
}

export interface SaleItem {
  id: number;
  price: number | string | null;
  weight?: number | string | null;
}

export interface Sale {
  items: readonly SaleItem[];
  date: string;
  buyer?: string | null;
  notes?: string | null;
}

const MAX_GROUP = 500;

const SALE_SQL = 'INSERT INTO sales (animal_id, date, buyer, weight, price, notes) VALUES (?,?,?,?,?,?)';
const SALE_INCOME_SQL =
  "INSERT INTO incomes (date, category, amount, notes, source_type, source_id) VALUES (?, 'animal_sale', ?, ?, 'sale', ?)";

const ANIMAL_COLUMNS =
  'a.id, a.code, a.ear_tag, a.name, a.sex, a.breed, a.birth_date, a.birth_date_estimated, a.dam_id, a.sire_id, ' +
  'a.origin, a.entry_date, a.purchase_id, a.purchase_price, a.lambing_id, a.birth_weight, a.status, a.status_date, ' +
  'a.status_reason, NULL AS photo, a.notes, a.is_breeder, a.zone_id';

const ANIMAL_LINKS =
  `z.name AS zone_name, (SELECT MIN(l.date) FROM lambings l WHERE l.ewe_id = a.id) AS first_lambing, ` +
  `${parentLabel('d')} AS dam_code, ${parentLabel('s')} AS sire_code`;

const ANIMAL_JOINS =
  'FROM animals a LEFT JOIN animals d ON d.id = a.dam_id LEFT JOIN animals s ON s.id = a.sire_id ' +
  'LEFT JOIN zones z ON z.id = a.zone_id';

/** Adds the age and the category, at `day`, to rows read from `animals`. */
function withCategory<T extends Omit<AnimalRow, 'age_months' | 'category'>>(
  rows: T[],
  adultAgeMonths: number,
  day: string,
): (T & Pick<AnimalRow, 'age_months' | 'category'>)[] {
  // The rows are fresh from the select: completing them in place spares a copy of a large list.
  const done = rows as (T & Pick<AnimalRow, 'age_months' | 'category'>)[];
  for (const row of done) {
    // Plain stores: Object.assign here costs more than the select's own row building.
    row.age_months = ageInMonths(row.birth_date, day);
    row.category = categoryAtAge(row, row.age_months, adultAgeMonths, day);
  }
  return done;
}

/** The animal's status and code; refuses a missing or departed animal. */
async function activeAnimal(repo: Repo, id: number): Promise<{ code: string }> {
  const [row] = await repo.db.select<{ status: string; code: string }>(
    'SELECT status, code FROM animals WHERE id = ?',
    [id],
  );
  if (!row) throw new DomainError('not_found');
  if (row.status !== 'active') throw new DomainError('not_active');
  return row;
}

/** The codes of the animals, read in one query; the first one missing or not active refuses them all. */
async function activeCodes(repo: Repo, ids: readonly number[]): Promise<string[]> {
  const rows = await repo.db.select<{ id: number; status: string; code: string }>(
    'SELECT id, status, code FROM animals WHERE id IN (SELECT value FROM json_each(?))',
    [JSON.stringify(ids)],
  );
  const byId = new Map(rows.map((row) => [row.id, row]));
  return ids.map((id) => {
    const row = byId.get(id);
    if (!row) throw new DomainError('not_found');
    if (row.status !== 'active') throw new DomainError('not_active');
    return row.code;
  });
}

export async function addInitialAnimals(
  repo: Repo,
  animal: AnimalInput,
  count: number = 1,
  entryDate?: string,
): Promise<number[]> {
  repo.validateAnimal(animal);
  // A group is a whole number of animals: 2.5 or NaN would make no sense.
  if (!Number.isInteger(count) || count < 1 || count > MAX_GROUP) throw new DomainError('bad_count');
  if (count > 1 && cleanText(animal.ear_tag) !== null) throw new DomainError('ear_tag_group');
  const entry = entryDate === undefined ? repo.today() : checkDay(entryDate);
  const codes = await repo.nextCodes(count);
  const batch = new BatchBuilder();
  const inserts = codes.map((code) => {
    const ref = batch.push(repo.insertAnimalStmt(code, animal, 'initial', entry));
    batch.push(auditStmt('create', 'animal', ref, { code, origin: 'initial' }));
    return ref.$ref;
  });
  const results = await repo.db.batch(batch.stmts).catch(mapUniqueError);
  return inserts.map((k) => results[k]!.lastInsertId);
}

export async function updateAnimal(repo: Repo, id: number, animal: AnimalInput): Promise<void> {
  repo.validateAnimal(animal);
  if (animal.dam_id === id || animal.sire_id === id) throw new DomainError('self_parent');
  // The price the form gave back unchanged stays as stored, a third decimal from an
  // older copy or a sync file included; a changed one is stored to the cent.
  const price = 'CASE WHEN purchase_price IS ? THEN purchase_price ELSE ? END';
  const values = [
    cleanText(animal.ear_tag),
    cleanText(animal.name),
    animal.sex,
    cleanText(animal.breed),
    cleanText(animal.birth_date),
    animal.birth_date_estimated ? 1 : 0,
    animal.dam_id ?? null,
    animal.sire_id ?? null,
    checkMeasure(animal.purchase_price, 'bad_amount'),
    checkMoney(animal.purchase_price, 'bad_amount'),
    checkMeasure(animal.birth_weight, 'bad_amount'),
    animal.photo || null,
    cleanText(animal.notes),
    animal.sex === 'M' && animal.is_breeder ? 1 : 0,
  ];
  const cols = ['ear_tag', 'name', 'sex', 'breed', 'birth_date', 'birth_date_estimated', 'dam_id', 'sire_id', 'purchase_price'];
  const rest = ['birth_weight', 'photo', 'notes', 'is_breeder'];
  const batch = new BatchBuilder();
  batch.add(
    `UPDATE animals SET ${cols.slice(0, -1).map((c) => `${c}=?`).join(', ')}, purchase_price=${price}, ` +
      `${rest.map((c) => `${c}=?`).join(', ')}, updated_at=datetime('now','localtime') ` +
      `WHERE id=? AND ${changedCols([...cols, ...rest], [...cols.slice(0, -1).map(() => '?'), price, ...rest.map(() => '?')])}`,
    [...values, id, ...values],
  );
  batch.push(auditIfChanged('update', 'animal', id, animal.photo ? { ...animal, photo: '[image]' } : animal));
  await repo.db.batch(batch.stmts).catch(mapUniqueError);
}

export async function setBreeder(repo: Repo, id: number, breeder: boolean): Promise<void> {
  const [row] = await repo.db.select<{ sex: string }>('SELECT sex FROM animals WHERE id = ?', [id]);
  if (!row) throw new DomainError('not_found');
  if (row.sex !== 'M') throw new DomainError('sex_required');
  await repo.db.batch([
    {
      sql: "UPDATE animals SET is_breeder = ?, updated_at = datetime('now','localtime') WHERE id = ? AND is_breeder IS NOT ?",
      params: [breeder ? 1 : 0, id, breeder ? 1 : 0],
    },
    auditIfChanged(breeder ? 'promote_ram' : 'demote_ram', 'animal', id),
  ]);
}

export async function listAnimals(repo: Repo, filter: AnimalFilter = {}): Promise<AnimalRow[]> {
  const settings = await repo.getSettings();
  const where: string[] = [];
  const params: SqlParam[] = [];
  if (filter.status && filter.status !== 'all') {
    where.push('a.status = ?');
    params.push(filter.status);
  }
  const zone = filter.zone;
  if (zone === 'none') {
    where.push('a.zone_id IS NULL');
  } else if (typeof zone === 'number' || (typeof zone === 'string' && /^\d+$/.test(zone))) {
    where.push('a.zone_id = ?');
    params.push(Number(zone));
  }
  const search = cleanText(filter.search);
  if (search !== null) {
    where.push('(a.code LIKE ? OR a.ear_tag LIKE ? OR a.name LIKE ? OR a.breed LIKE ?)');
    const pattern = `%${search}%`;
    params.push(pattern, pattern, pattern, pattern);
  }
  const rows = await repo.db.select<Omit<AnimalRow, 'age_months' | 'category'>>(
    `SELECT ${ANIMAL_COLUMNS}, ${ANIMAL_LINKS} ${ANIMAL_JOINS}` +
      (where.length ? ` WHERE ${where.join(' AND ')}` : '') +
      ' ORDER BY a.id DESC',
    params,
  );
  return withCategory(rows, settings.adultAgeMonths, repo.today());
}

export async function getAnimal(repo: Repo, id: number): Promise<AnimalCard | null> {
  const settings = await repo.getSettings();
  const [row] = await repo.db.select<Omit<AnimalCard['animal'], 'age_months' | 'category'>>(
    `SELECT a.*, ${ANIMAL_LINKS} ${ANIMAL_JOINS} WHERE a.id = ?`,
    [id],
  );
  if (!row) return null;
  const db = repo.db;
  const [weights, treatments, lambings, offspring, purchases, sales] = await Promise.all([
    db.select('SELECT * FROM weights WHERE animal_id = ? ORDER BY date', [id]),
    db.select(
      'SELECT t.id, t.date, t.dose, t.next_date, t.notes, tt.name AS type_name, tt.kind ' +
        'FROM treatment_animals ta JOIN treatments t ON t.id = ta.treatment_id ' +
        'JOIN treatment_types tt ON tt.id = t.type_id WHERE ta.animal_id = ? ORDER BY t.date DESC, t.id DESC',
      [id],
    ),
    db.select(
      `SELECT l.*, ${parentLabel('s')} AS sire_code FROM lambings l LEFT JOIN animals s ON s.id = l.sire_id ` +
        'WHERE l.ewe_id = ? ORDER BY l.date DESC, l.id DESC',
      [id],
    ),
    db.select('SELECT id, code, sex, birth_date, status FROM animals WHERE dam_id = ? OR sire_id = ? ORDER BY birth_date DESC', [
      id,
      id,
    ]),
    row.purchase_id == null ? Promise.resolve([]) : db.select('SELECT * FROM purchases WHERE id = ?', [row.purchase_id]),
    db.select('SELECT * FROM sales WHERE animal_id = ? ORDER BY date DESC, id DESC', [id]),
  ]);
  const [animal] = withCategory([row], settings.adultAgeMonths, repo.today());
  return {
    animal: animal!,
    weights,
    treatments,
    lambings,
    offspring,
    purchase: purchases[0] ?? null,
    sale: sales[0] ?? null,
  };
}

export async function addWeight(repo: Repo, animalId: number, date: string, kg: number | string): Promise<void> {
  const weight = checkMeasure(kg, 'bad_amount');
  if (weight === null || !(weight > 0)) throw new DomainError('bad_amount');
  checkDay(date, repo.today());
  const [animal] = await repo.db.select('SELECT id FROM animals WHERE id = ?', [animalId]);
  if (!animal) throw new DomainError('not_found');
  await repo.db.batch([
    { sql: 'INSERT INTO weights (animal_id, date, kg) VALUES (?,?,?)', params: [animalId, date, weight] },
    auditStmt('create', 'weight', animalId, { date, kg }),
  ]);
}

export async function buyAnimal(
  repo: Repo,
  purchase: Purchase,
): Promise<{ purchaseId: number; animalId: number; lambIds: number[] }> {
  repo.validateAnimal(purchase.animal);
  const total = checkMoney(purchase.price, 'bad_amount');
  if (total === null) throw new DomainError('bad_amount');
  checkDay(purchase.date, repo.today());
  const lambs = purchase.lambs ?? [];
  for (const lamb of lambs) checkOptionalDay(lamb.birth_date, repo.today());
  const codes = await repo.nextCodes(1 + lambs.length);
  const [code, ...lambCodes] = codes as [string, ...string[]];

  const batch = new BatchBuilder();
  const purchaseRef = batch.add('INSERT INTO purchases (date, source, total_price, notes) VALUES (?,?,?,?)', [
    purchase.date,
    cleanText(purchase.source),
    total,
    cleanText(purchase.notes),
  ]);
  const links = { purchase_id: purchaseRef };
  const mother = batch.push(
    repo.insertAnimalStmt(code, { ...purchase.animal, purchase_price: total }, 'purchased', purchase.date, links),
  );
  const lambRefs = lambs.map((lamb, i) => {
    const ref = batch.push(
      repo.insertAnimalStmt(
        lambCodes[i]!,
        {
          sex: lamb.sex,
          birth_date: lamb.birth_date ?? null,
          birth_date_estimated: true,
          breed: purchase.animal.breed,
          zone_id: purchase.animal.zone_id,
          purchase_price: 0,
        },
        'purchased',
        purchase.date,
        links,
      ),
    );
    batch.add('UPDATE animals SET dam_id = ? WHERE id = ?', [mother, ref]);
    return ref.$ref;
  });
  if (total > 0) {
    const note = lambs.length ? `${code} + ${lambs.length}` : code;
    batch.add(
      "INSERT INTO expenses (date, category, amount, notes, source_type, source_id) VALUES (?, 'animals', ?, ?, 'purchase', ?)",
      [purchase.date, total, note, purchaseRef],
    );
  }
  batch.push(auditStmt('create', 'purchase', purchaseRef, { codes, price: purchase.price }));
  const results = await repo.db.batch(batch.stmts).catch(mapUniqueError);
  return {
    purchaseId: results[purchaseRef.$ref]!.lastInsertId,
    animalId: results[mother.$ref]!.lastInsertId,
    lambIds: lambRefs.map((k) => results[k]!.lastInsertId),
  };
}

export async function exitAnimal(repo: Repo, exit: Exit): Promise<void> {
  checkDay(exit.date, repo.today());
  // A negative price would book a negative income.
  const amount = checkMoney(exit.price, 'bad_amount');
  const weight = checkMeasure(exit.weight, 'bad_amount');
  const { code } = await activeAnimal(repo, exit.id);
  const reason = cleanText(exit.reason);
  const batch = new BatchBuilder();
  batch.add(
    "UPDATE animals SET status=?, status_date=?, status_reason=?, updated_at=datetime('now','localtime') WHERE id=?",
    [exit.status, exit.date, reason, exit.id],
  );
  if (exit.status === 'sold' || (exit.status === 'culled' && amount !== null && amount !== 0)) {
    const sale = batch.add(SALE_SQL, [exit.id, exit.date, cleanText(exit.buyer), weight, amount ?? 0, reason]);
    if (amount !== null && amount > 0) batch.add(SALE_INCOME_SQL, [exit.date, amount, code, sale]);
  } else if (exit.status === 'culled' && weight !== null) {
    // No sale to carry it: the weight typed is the animal's weight that day, as the weight form keeps one.
    if (!(weight > 0)) throw new DomainError('bad_amount');
    batch.add('INSERT INTO weights (animal_id, date, kg) VALUES (?,?,?)', [exit.id, exit.date, weight]);
  }
  batch.push(auditStmt(exit.status, 'animal', exit.id, exit));
  await repo.db.batch(batch.stmts);
}

export async function sellAnimals(repo: Repo, sale: Sale): Promise<void> {
  if (sale.items.length === 0) throw new DomainError('animals_required');
  checkDay(sale.date, repo.today());
  for (const item of sale.items) {
    if (checkMeasure(item.price, 'bad_amount') === null) throw new DomainError('bad_amount');
    checkMeasure(item.weight, 'bad_amount');
  }
  // An animal listed twice is sold once, at its first line.
  const seen = new Set<number>();
  const items = sale.items.filter((item) => !seen.has(item.id) && seen.add(item.id));
  const codes = await activeCodes(repo, items.map((item) => item.id));

  const notes = cleanText(sale.notes);
  const buyer = cleanText(sale.buyer);
  const batch = new BatchBuilder();
  items.forEach((item, i) => {
    const amount = checkMoney(item.price, 'bad_amount')!;
    batch.add(
      "UPDATE animals SET status='sold', status_date=?, status_reason=?, updated_at=datetime('now','localtime') WHERE id=?",
      [sale.date, notes, item.id],
    );
    const saleRef = batch.add(SALE_SQL, [item.id, sale.date, buyer, checkMeasure(item.weight, 'bad_amount'), amount, notes]);
    if (amount > 0) {
      const note = sale.buyer ? `${codes[i]} · ${sale.buyer}` : codes[i]!;
      batch.add(SALE_INCOME_SQL, [sale.date, amount, note, saleRef]);
    }
    batch.push(auditStmt('sold', 'animal', item.id, { date: sale.date, price: item.price, buyer: sale.buyer }));
  });
  await repo.db.batch(batch.stmts);
}

export async function reactivateAnimal(repo: Repo, id: number): Promise<void> {
  const sales = await repo.db.select<{ id: number }>('SELECT id FROM sales WHERE animal_id = ?', [id]);
  const batch = new BatchBuilder();
  for (const sale of sales) {
    batch.add("DELETE FROM incomes WHERE source_type = 'sale' AND source_id = ?", [sale.id]);
    batch.add('DELETE FROM sales WHERE id = ?', [sale.id]);
  }
  batch.add("UPDATE animals SET status='active', status_date=NULL, status_reason=NULL WHERE id = ?", [id]);
  batch.push(auditStmt('reactivate', 'animal', id));
  await repo.db.batch(batch.stmts);
}

export async function findByTag(repo: Repo, text: string): Promise<{ id: number }[]> {
  const tag = text.trim();
  if (tag === '') return [];
  const exact = await repo.db.select<{ id: number }>(
    "SELECT id FROM animals WHERE ear_tag = ? COLLATE NOCASE OR code = ? COLLATE NOCASE ORDER BY status = 'active' DESC, id DESC",
    [tag, tag],
  );
  if (exact.length) return exact;
  return repo.db.select<{ id: number }>(
    "SELECT id FROM animals WHERE ear_tag LIKE ? ORDER BY status = 'active' DESC, id DESC",
    [`%${tag}%`],
  );
}

export interface DeathRow {
  id: number;
  code: string;
  sex: string;
  status_date: string | null;
  status_reason: string | null;
}

export function listDeaths(repo: Repo, period: Period = {}): Promise<DeathRow[]> {
  return repo.db.select<DeathRow>(
    "SELECT id, code, sex, status_date, status_reason FROM animals WHERE status = 'dead' AND status_date >= ? AND status_date <= ? ORDER BY status_date DESC",
    periodBounds(period),
  );
}

export const animalOps = {
  addInitialAnimals,
  updateAnimal,
  setBreeder,
  listAnimals,
  getAnimal,
  addWeight,
  buyAnimal,
  exitAnimal,
  sellAnimals,
  reactivateAnimal,
  findByTag,
  listDeaths,
};
