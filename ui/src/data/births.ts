// Lambings with their live lambs, and the lamb alerts: young animals due for
// vaccination and separation from their mother.
import { auditIfChanged, BatchBuilder } from './batch';
import { checkDay, checkMeasure } from './checks';
import { addDays, daysBetween } from './dates';
import { DomainError } from './domainError';
import { cleanText } from './input';
import { parentLabel, type Repo } from './repoCore';

export interface LambInput {
  sex: string;
  alive: boolean;
  weight?: number | string | null;
  ear_tag?: string | null;
}

export interface Birth {
  eweId: number;
  sireId?: number | null;
  date: string;
  notes?: string | null;
  lambs: readonly LambInput[];
}

export interface LambAlert {
  id: number;
  code: string;
  sex: string;
  birth_date: string;
  dam_code: string | null;
  separated_date: string | null;
  vaccinated: boolean;
  age_days: number;
  due_date: string;
}

export async function recordBirth(repo: Repo, birth: Birth): Promise<number> {
  if (birth.lambs.length === 0) throw new DomainError('lambs_required');
  checkDay(birth.date, repo.today());
  for (const lamb of birth.lambs) checkMeasure(lamb.weight, 'bad_amount');
  const [ewe] = await repo.db.select<{ sex: string; status: string; breed: string | null; zone_id: number | null }>(
    'SELECT sex, status, breed, zone_id FROM animals WHERE id = ?',
    [birth.eweId],
  );
  if (!ewe || ewe.sex !== 'F') throw new DomainError('not_a_ewe');
  if (ewe.status !== 'active') throw new DomainError('not_active');
  const live = birth.lambs.filter((lamb) => lamb.alive);
  const codes = await repo.nextCodes(live.length);

  const batch = new BatchBuilder();
  const lambing = batch.add(
    'INSERT INTO lambings (ewe_id, sire_id, date, born_alive, stillborn, notes) VALUES (?,?,?,?,?,?)',
    [birth.eweId, birth.sireId ?? null, birth.date, live.length, birth.lambs.length - live.length, cleanText(birth.notes)],
  );
  live.forEach((lamb, i) => {
    // A weight of 0 is a lamb that was not weighed.
    const kg = checkMeasure(lamb.weight, 'bad_amount') || null;
    const ref = batch.push(
      repo.insertAnimalStmt(
        codes[i]!,
        {
          sex: lamb.sex,
          birth_date: birth.date,
          breed: ewe.breed,
          dam_id: birth.eweId,
          sire_id: birth.sireId ?? null,
          birth_weight: kg,
          ear_tag: lamb.ear_tag,
          zone_id: ewe.zone_id,
        },
        'born',
        birth.date,
        { lambing_id: lambing },
      ),
    );
    if (kg !== null) batch.add('INSERT INTO weights (animal_id, date, kg) VALUES (?,?,?)', [ref, birth.date, kg]);
  });
  const details = { eweId: birth.eweId, lambs: birth.lambs.length, codes };
  return batch.insertAudited(repo.db, lambing, { entity: 'lambing', details });
}

export interface LambingRow {
  id: number;
  ewe_id: number;
  sire_id: number | null;
  date: string;
  born_alive: number;
  stillborn: number;
  notes: string | null;
  ewe_code: string;
  ewe_tag: string | null;
  sire_code: string | null;
}

export function listLambings(repo: Repo): Promise<LambingRow[]> {
  return repo.db.select<LambingRow>(
    `SELECT l.*, e.code AS ewe_code, e.ear_tag AS ewe_tag, ${parentLabel('s')} AS sire_code ` +
      'FROM lambings l JOIN animals e ON e.id = l.ewe_id LEFT JOIN animals s ON s.id = l.sire_id ' +
      'ORDER BY l.date DESC, l.id DESC',
  );
}

export async function lambAlerts(repo: Repo, day?: string): Promise<LambAlert[]> {
  const on = day ?? repo.today();
  const n = (await repo.getSettings()).lambAlertDays;
  const rows = await repo.db.select<Omit<LambAlert, 'vaccinated' | 'age_days' | 'due_date'> & { vaccinated: number }>(
    `SELECT a.id, a.code, a.sex, a.birth_date, ${parentLabel('d')} AS dam_code, a.separated_date, ` +
      'EXISTS (SELECT 1 FROM treatment_animals ta JOIN treatments t ON t.id = ta.treatment_id ' +
      'WHERE ta.animal_id = a.id AND t.date >= a.birth_date) AS vaccinated ' +
      "FROM animals a LEFT JOIN animals d ON d.id = a.dam_id WHERE a.status = 'active' " +
      'AND a.birth_date >= ? AND a.birth_date <= ? ORDER BY a.birth_date',
    [addDays(on, -(n + 60)), addDays(on, -(n - 3))],
  );
  return rows
    .filter((row) => !row.vaccinated || row.separated_date == null)
    .map((row) => ({
      ...row,
      vaccinated: !!row.vaccinated,
      age_days: daysBetween(row.birth_date, on),
      due_date: addDays(row.birth_date, n),
    }));
}

export async function hideLambAlerts(repo: Repo, ids: readonly number[]): Promise<void> {
  const settings = await repo.getSettings();
  const hidden: number[] = [];
  const stored = settings.lambAlertsHidden.split(',').filter((piece) => piece !== '').map(Number);
  for (const id of [...stored, ...ids]) if (!hidden.includes(id)) hidden.push(id);
  const alerting = new Set((await lambAlerts(repo)).map((alert) => alert.id));
  await repo.saveSettings({ lambAlertsHidden: hidden.filter((id) => alerting.has(id)).join(',') });
}

export async function markSeparated(repo: Repo, ids: readonly number[], date?: string): Promise<void> {
  const on = date ?? repo.today();
  checkDay(on, repo.today());
  const batch = new BatchBuilder();
  batch.add(
    "UPDATE animals SET separated_date = ?, updated_at = datetime('now','localtime') " +
      'WHERE id IN (SELECT value FROM json_each(?)) AND separated_date IS NOT ?',
    [on, JSON.stringify(ids), on],
  );
  batch.push(auditIfChanged('separate', 'animal', null, { ids, date: on }));
  await repo.db.batch(batch.stmts);
}

export const birthOps = { recordBirth, listLambings, lambAlerts, hideLambAlerts, markSeparated };
