import { describe, expect, it } from 'vitest';
import { audit, count, expectRefused, rows, testFarm, TODAY, type TestFarm } from '../test/farm';
import { addDays } from './dates';

/** Ewe S-0001 (id 1, zone North), ram S-0002 (id 2), ewe S-0003 (id 3) already sold. */
async function flock(): Promise<TestFarm & { zone: number }> {
  const farm = await testFarm();
  const zone = await farm.repo.saveZone({ name: 'North' });
  await farm.repo.addInitialAnimals({ sex: 'F', breed: 'Sardi', zone_id: zone });
  await farm.repo.addInitialAnimals({ sex: 'M', is_breeder: true });
  await farm.repo.addInitialAnimals({ sex: 'F' });
  await farm.repo.exitAnimal({ id: 3, status: 'sold', date: TODAY });
  return { ...farm, zone };
}

describe('recordBirth', () => {
  it.each([
    ['no lambs', { eweId: 1, date: TODAY, lambs: [] }, 'lambs_required'],
    ['tomorrow', { eweId: 1, date: '2025-06-16', lambs: [{ sex: 'F', alive: true }] }, 'future_date'],
    ['a male', { eweId: 2, date: TODAY, lambs: [{ sex: 'F', alive: true }] }, 'not_a_ewe'],
    ['a missing animal', { eweId: 99, date: TODAY, lambs: [{ sex: 'F', alive: true }] }, 'not_a_ewe'],
    ['a sold ewe', { eweId: 3, date: TODAY, lambs: [{ sex: 'F', alive: true }] }, 'not_active'],
    ['a lamb tag in use', { eweId: 1, date: TODAY, lambs: [{ sex: 'F', alive: true, ear_tag: 'T1' }] }, 'ear_tag_taken'],
  ])('refuses %s', async (_name, birth, code) => {
    const farm = await flock();
    await farm.repo.updateAnimal(2, { sex: 'M', ear_tag: 'T1', is_breeder: true });
    await expectRefused(farm, () => farm.repo.recordBirth(birth), code);
  });

  it('records three lambs, one stillborn, two weighed, with the ewe breed and zone', async () => {
    const { db, repo, zone } = await flock();
    const id = await repo.recordBirth({
      eweId: 1,
      sireId: 2,
      date: '2025-06-01',
      notes: ' easy ',
      lambs: [
        { sex: 'M', alive: true, weight: 3.5 },
        { sex: 'F', alive: false, weight: 2 },
        { sex: 'F', alive: true, weight: '4', ear_tag: ' L9 ' },
      ],
    });
    expect(rows(db, 'SELECT * FROM lambings')).toMatchObject([
      { id, ewe_id: 1, sire_id: 2, date: '2025-06-01', born_alive: 2, stillborn: 1, notes: 'easy' },
    ]);
    expect(
      rows(db, 'SELECT code, sex, ear_tag, birth_date, entry_date, dam_id, sire_id, breed, zone_id, origin, lambing_id, birth_weight FROM animals WHERE id > 3'),
    ).toEqual([
      { code: 'S-0004', sex: 'M', ear_tag: null, birth_date: '2025-06-01', entry_date: '2025-06-01', dam_id: 1, sire_id: 2, breed: 'Sardi', zone_id: zone, origin: 'born', lambing_id: id, birth_weight: 3.5 },
      { code: 'S-0005', sex: 'F', ear_tag: 'L9', birth_date: '2025-06-01', entry_date: '2025-06-01', dam_id: 1, sire_id: 2, breed: 'Sardi', zone_id: zone, origin: 'born', lambing_id: id, birth_weight: 4 },
    ]);
    expect(rows(db, 'SELECT animal_id, date, kg FROM weights ORDER BY id')).toEqual([
      { animal_id: 4, date: '2025-06-01', kg: 3.5 },
      { animal_id: 5, date: '2025-06-01', kg: 4 },
    ]);
    expect(audit(db).at(-1)).toEqual({
      action: 'create',
      entity: 'lambing',
      entity_id: id,
      details: { eweId: 1, lambs: 3, codes: ['S-0004', 'S-0005'] },
    });
  });

  it.each([0, null, '', undefined])('stores no weight and a null birth weight for weight %s', async (weight) => {
    const { db, repo } = await flock();
    await repo.recordBirth({ eweId: 1, date: TODAY, lambs: [{ sex: 'F', alive: true, weight }] });
    expect(rows(db, 'SELECT birth_weight FROM animals WHERE id = 4')).toEqual([{ birth_weight: null }]);
    expect(count(db, 'weights')).toBe(0);
  });

  it('writes only the lambing and its audit row when every lamb is dead', async () => {
    const { db, repo } = await flock();
    await repo.recordBirth({ eweId: 1, date: TODAY, lambs: [{ sex: 'F', alive: false }, { sex: 'M', alive: false }] });
    expect(rows(db, 'SELECT born_alive, stillborn FROM lambings')).toEqual([{ born_alive: 0, stillborn: 2 }]);
    expect(count(db, 'animals')).toBe(3);
    expect(audit(db).at(-1)!.details).toEqual({ eweId: 1, lambs: 2, codes: [] });
  });

  it('lists lambings newest first with the ewe and sire labels', async () => {
    const { repo } = await flock();
    await repo.recordBirth({ eweId: 1, date: '2025-01-01', lambs: [{ sex: 'F', alive: false }] });
    await repo.recordBirth({ eweId: 1, sireId: 2, date: '2025-05-01', lambs: [{ sex: 'F', alive: false }] });
    expect((await repo.listLambings()).map((l) => [l.date, l.ewe_code, l.sire_code])).toEqual([
      ['2025-05-01', 'S-0001', 'S-0002'],
      ['2025-01-01', 'S-0001', null],
    ]);
  });
});

describe('lamb alerts', () => {
  /** One active lamb per birth date, each its own animal. */
  async function lambsBorn(daysAgo: number[]): Promise<TestFarm> {
    const farm = await testFarm();
    for (const n of daysAgo) await farm.repo.addInitialAnimals({ sex: 'F', birth_date: addDays(TODAY, -n) });
    return farm;
  }

  it('covers lambs aged from n - 3 to n + 60 days, oldest first', async () => {
    const { repo } = await lambsBorn([17, 18, 81, 82, 30]);
    const alerts = await repo.lambAlerts();
    expect(alerts.map((a) => a.age_days)).toEqual([81, 30, 18]);
    expect(alerts[2]).toMatchObject({ id: 2, vaccinated: false, separated_date: null, due_date: addDays(TODAY, 3) });
  });

  it('takes a lamb off once vaccinated on or after its birth and separated; a deleted treatment brings it back', async () => {
    const { repo } = await lambsBorn([30, 30]);
    const type = await repo.saveTreatmentType({ name: 'Enterotoxemia', kind: 'vaccine' });
    await repo.recordTreatment({ typeId: type, animalIds: [1], date: addDays(TODAY, -31) }); // before birth
    const onBirth = await repo.recordTreatment({ typeId: type, animalIds: [2], date: addDays(TODAY, -30), cost: 50 });
    expect((await repo.lambAlerts()).map((a) => [a.id, a.vaccinated])).toEqual([
      [1, false],
      [2, true],
    ]);
    await repo.markSeparated([1, 2]);
    expect((await repo.lambAlerts()).map((a) => a.id)).toEqual([1]);
    await repo.deleteTreatment(onBirth);
    expect((await repo.lambAlerts()).map((a) => [a.id, a.vaccinated])).toEqual([
      [1, false],
      [2, false],
    ]);
  });

  it('hideLambAlerts keeps only ids that still alert, old ones first', async () => {
    const { db, repo } = await lambsBorn([20, 25, 100]);
    await repo.saveSettings({ lambAlertsHidden: '3,2' });
    await repo.hideLambAlerts([1, 2]);
    expect((await repo.getSettings()).lambAlertsHidden).toBe('2,1');
    expect(audit(db).at(-1)).toEqual({ action: 'update', entity: 'settings', entity_id: null, details: { lambAlertsHidden: '2,1' } });
  });

  it('markSeparated sets the date and logs the ids; tomorrow is refused', async () => {
    const farm = await lambsBorn([20]);
    await farm.repo.markSeparated([1], '2025-06-10');
    expect(rows(farm.db, 'SELECT separated_date FROM animals')).toEqual([{ separated_date: '2025-06-10' }]);
    expect(audit(farm.db).at(-1)).toEqual({ action: 'separate', entity: 'animal', entity_id: null, details: { ids: [1], date: '2025-06-10' } });
    await expectRefused(farm, () => farm.repo.markSeparated([1], '2025-06-16'), 'future_date');
  });
});
