// Zones where the animals live, the placing of animals in them, and the
// farm's breed list with the renaming of breeds across the flock.
import { auditIfChanged, auditStmt, BatchBuilder, mapUniqueError, updateIfChanged } from './batch';
import { checkName, checkNameFree, checkWhole, foldName } from './checks';
import { DomainError } from './domainError';
import type { SqlParam } from './farmDb';
import { cleanText } from './input';
import { requireRow, type Repo } from './repoCore';
import { animalCategory, type AnimalCategory, type CategoryInput } from './rules';

export interface ZoneInput {
  id?: number | null;
  name: string;
  capacity?: number | string | null;
  notes?: string | null;
}

export interface Occupation {
  total: number;
  by: Partial<Record<AnimalCategory, number>>;
}

export interface ZoneRow extends Occupation {
  id: number;
  name: string;
  capacity: number | null;
  notes: string | null;
}

export interface BreedRename {
  from: string;
  to: string;
}

export async function listZones(repo: Repo): Promise<{ zones: ZoneRow[]; none: Occupation }> {
  const day = repo.today();
  const [settings, zones, active] = await Promise.all([
    repo.getSettings(),
    repo.db.select<Omit<ZoneRow, keyof Occupation>>('SELECT id, name, capacity, notes FROM zones ORDER BY name'),
    // Only what the place and the category need, not the whole animal list.
    repo.db.select<CategoryInput & { zone_id: number | null }>(
      'SELECT a.zone_id, a.sex, a.birth_date, a.is_breeder, ' +
        "CASE WHEN a.sex = 'F' THEN (SELECT MIN(l.date) FROM lambings l WHERE l.ewe_id = a.id) END AS first_lambing " +
        "FROM animals a WHERE a.status = 'active'",
    ),
  ]);
  const byZone = new Map<number, Occupation>(zones.map((zone) => [zone.id, { total: 0, by: {} }]));
  const none: Occupation = { total: 0, by: {} };
  for (const animal of active) {
    // An animal whose zone no longer exists is counted nowhere.
    const place = animal.zone_id === null ? none : byZone.get(animal.zone_id);
    if (!place) continue;
    const category = animalCategory(animal, settings.adultAgeMonths, day);
    place.total += 1;
    place.by[category] = (place.by[category] ?? 0) + 1;
  }
  return { zones: zones.map((zone) => ({ ...zone, ...byZone.get(zone.id)! })), none };
}

export async function saveZone(repo: Repo, zone: ZoneInput): Promise<number> {
  const name = checkName(zone.name);
  const capacity = checkWhole(zone.capacity, 'bad_count');
  if (zone.id) await requireRow(repo, 'zones', zone.id);
  await checkNameFree(repo.db, 'zones', name, zone.id);
  const values = [name, capacity || null, cleanText(zone.notes)];
  if (zone.id) {
    await repo.db
      .batch([
        updateIfChanged('zones', ['name', 'capacity', 'notes'], values, zone.id),
        auditIfChanged('update', 'zone', zone.id, { name }),
      ])
      .catch(mapUniqueError);
    return zone.id;
  }
  const batch = new BatchBuilder();
  const ref = batch.add('INSERT INTO zones (name, capacity, notes) VALUES (?,?,?)', values);
  return batch.insertAudited(repo.db, ref, { entity: 'zone', details: { name } });
}

export async function deleteZone(repo: Repo, id: number): Promise<void> {
  await repo.db.batch([
    { sql: 'UPDATE animals SET zone_id = NULL WHERE zone_id = ?', params: [id] },
    { sql: 'DELETE FROM zones WHERE id = ?', params: [id] },
    auditStmt('delete', 'zone', id),
  ]);
}

export async function moveAnimals(repo: Repo, ids: readonly number[], zoneId: number | null): Promise<void> {
  if (ids.length === 0) throw new DomainError('animals_required');
  const zone = zoneId || null;
  const batch = new BatchBuilder();
  // Animals already in the zone keep their row as it is; a move of none writes nothing.
  batch.add('UPDATE animals SET zone_id = ? WHERE id IN (SELECT value FROM json_each(?)) AND zone_id IS NOT ?', [
    zone,
    JSON.stringify(ids),
    zone,
  ]);
  batch.push(auditIfChanged('move', 'zone', zone, { animals: ids }));
  await repo.db.batch(batch.stmts);
}

/**
 * Saves the breed list and renames breeds on the animals. All renames run as
 * one statement, each animal's breed mapped from its value before the
 * change, so swapping two names or renaming along a chain keeps each
 * animal's breed.
 */
export async function saveBreeds(
  repo: Repo,
  list: readonly string[],
  renames: readonly BreedRename[] = [],
): Promise<void> {
  const names: string[] = [];
  const spelled = new Map<string, string>();
  for (const raw of list) {
    if (raw.trim() === '') continue;
    const name = checkName(raw);
    if (names.includes(name)) continue;
    // "Sardi" and "SARDI" are one breed written twice: the farmer picks one.
    if (spelled.has(foldName(name))) throw new DomainError('name_taken');
    spelled.set(foldName(name), name);
    names.push(name);
  }
  if (names.length === 0) throw new DomainError('name_required');

  const batch = new BatchBuilder();
  const effective = renames.filter((r) => r.from !== r.to && r.to.trim() !== '');
  const [stored] = await repo.db.select<{ value: string | null }>("SELECT value FROM settings WHERE key = 'breeds'");
  // The list saved as it is, with no rename, is no change.
  if (effective.length === 0 && stored?.value === names.join('\n')) return;
  if (effective.length) {
    const params: SqlParam[] = [];
    for (const r of effective) params.push(r.from, r.to.trim());
    for (const r of effective) params.push(r.from);
    batch.add(
      `UPDATE animals SET breed = CASE breed ${effective.map(() => 'WHEN ? THEN ?').join(' ')} END ` +
        `WHERE breed IN (${effective.map(() => '?').join(',')})`,
      params,
    );
  }
  batch.add(
    "INSERT INTO settings (key, value) VALUES ('breeds', ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
    [names.join('\n')],
  );
  batch.push(auditStmt('update', 'breeds', null, { list: names, renames }));
  await repo.db.batch(batch.stmts);
}

export const zoneOps = { listZones, saveZone, deleteZone, moveAnimals, saveBreeds };
