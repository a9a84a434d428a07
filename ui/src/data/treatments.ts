// The health record: treatment types, treatments given to groups of animals,
// and the health expense that a paid treatment books with itself.
import { auditIfChanged, auditStmt, BatchBuilder, mapUniqueError, updateIfChanged } from './batch';
import { checkDay, checkMoney, checkName, checkNameFree, checkOptionalDay } from './checks';
import { DomainError } from './domainError';
import { activeFlag, cleanText } from './input';
import { requireRow, type Repo } from './repoCore';

export type TreatmentKind = 'vaccine' | 'medicine' | 'deworming' | 'other';

export interface TreatmentTypeInput {
  id?: number | null;
  name: string;
  kind?: TreatmentKind | string;
  notes?: string | null;
  active?: boolean | number | null;
}

export interface TreatmentInput {
  typeId?: number | null;
  animalIds: readonly number[];
  date: string;
  dose?: string | null;
  cost?: number | string | null;
  nextDate?: string | null;
  notes?: string | null;
  zoneName?: string | null;
}

export interface TreatmentTypeRow {
  id: number;
  name: string;
  kind: string;
  notes: string | null;
  active: number;
  uses: number;
}

export interface TreatmentRow {
  id: number;
  date: string;
  type_id: number;
  dose: string | null;
  cost: number;
  next_date: string | null;
  notes: string | null;
  zone_name: string | null;
  type_name: string;
  kind: string;
  n_animals: number;
}

export function listTreatmentTypes(repo: Repo, all: boolean = false): Promise<TreatmentTypeRow[]> {
  return repo.db.select<TreatmentTypeRow>(
    'SELECT tt.*, (SELECT COUNT(*) FROM treatments t WHERE t.type_id = tt.id) AS uses FROM treatment_types tt' +
      (all ? '' : ' WHERE tt.active = 1') +
      ' ORDER BY tt.name',
  );
}

export async function saveTreatmentType(repo: Repo, type: TreatmentTypeInput): Promise<number> {
  const name = checkName(type.name);
  if (type.id) await requireRow(repo, 'treatment_types', type.id);
  await checkNameFree(repo.db, 'treatment_types', name, type.id);
  const notes = cleanText(type.notes);
  if (type.id) {
    await repo.db
      .batch([
        updateIfChanged('treatment_types', ['name', 'kind', 'notes', 'active'], [name, type.kind, notes, activeFlag(type.active)], type.id),
        auditIfChanged('update', 'treatment_type', type.id, { name }),
      ])
      .catch(mapUniqueError);
    return type.id;
  }
  const batch = new BatchBuilder();
  const ref = batch.add('INSERT INTO treatment_types (name, kind, notes) VALUES (?,?,?)', [name, type.kind ?? 'vaccine', notes]);
  return batch.insertAudited(repo.db, ref, { entity: 'treatment_type', details: { name } });
}

export async function recordTreatment(repo: Repo, treatment: TreatmentInput): Promise<number> {
  if (!treatment.typeId) throw new DomainError('type_required');
  if (treatment.animalIds.length === 0) throw new DomainError('animals_required');
  checkDay(treatment.date, repo.today());
  const cost = checkMoney(treatment.cost, 'bad_amount') ?? 0;
  const nextDate = checkOptionalDay(treatment.nextDate);

  const batch = new BatchBuilder();
  const ref = batch.add(
    'INSERT INTO treatments (date, type_id, dose, cost, next_date, notes, zone_name) VALUES (?,?,?,?,?,?,?)',
    [
      treatment.date,
      treatment.typeId,
      cleanText(treatment.dose),
      cost,
      nextDate,
      cleanText(treatment.notes),
      cleanText(treatment.zoneName),
    ],
  );
  for (const id of new Set(treatment.animalIds)) {
    batch.add('INSERT INTO treatment_animals (treatment_id, animal_id) VALUES (?,?)', [ref, id]);
  }
  const n = treatment.animalIds.length;
  if (cost > 0) {
    const [type] = await repo.db.select<{ name: string }>('SELECT name FROM treatment_types WHERE id = ?', [
      treatment.typeId,
    ]);
    batch.add(
      "INSERT INTO expenses (date, category, amount, notes, source_type, source_id) VALUES (?, 'health', ?, ?, 'treatment', ?)",
      [treatment.date, cost, `${type?.name ?? ''} × ${n}`, ref],
    );
  }
  return batch.insertAudited(repo.db, ref, { entity: 'treatment', details: { typeId: treatment.typeId, n, cost } });
}

export function listTreatments(repo: Repo, limit: number = 200): Promise<TreatmentRow[]> {
  return repo.db.select<TreatmentRow>(
    'SELECT t.*, tt.name AS type_name, tt.kind, ' +
      '(SELECT COUNT(*) FROM treatment_animals ta WHERE ta.treatment_id = t.id) AS n_animals ' +
      'FROM treatments t JOIN treatment_types tt ON tt.id = t.type_id ORDER BY t.date DESC, t.id DESC LIMIT ?',
    [limit],
  );
}

export async function deleteTreatment(repo: Repo, id: number): Promise<void> {
  await repo.db.batch([
    { sql: "DELETE FROM expenses WHERE source_type = 'treatment' AND source_id = ?", params: [id] },
    { sql: 'DELETE FROM treatment_animals WHERE treatment_id = ?', params: [id] },
    { sql: 'DELETE FROM treatments WHERE id = ?', params: [id] },
    auditStmt('delete', 'treatment', id),
  ]);
}

export const treatmentOps = { listTreatmentTypes, saveTreatmentType, recordTreatment, listTreatments, deleteTreatment };
