import { describe, expect, it } from 'vitest';
import { audit, count, expectRefused, rows, testFarm, TODAY } from '../test/farm';

describe('treatment types', () => {
  it('stores the trimmed name and refuses the same name in another case', async () => {
    const farm = await testFarm();
    const id = await farm.repo.saveTreatmentType({ name: '  Enterotoxemia ', kind: 'vaccine' });
    expect(rows(farm.db, 'SELECT name, kind, active FROM treatment_types')).toEqual([{ name: 'Enterotoxemia', kind: 'vaccine', active: 1 }]);
    expect(audit(farm.db)).toEqual([{ action: 'create', entity: 'treatment_type', entity_id: id, details: { name: 'Enterotoxemia' } }]);
    await expectRefused(farm, () => farm.repo.saveTreatmentType({ name: 'enterotoxemia' }), 'name_taken');
    await expectRefused(farm, () => farm.repo.saveTreatmentType({ name: '   ' }), 'name_required');
  });

  it('lists inactive types only with the flag, with their uses', async () => {
    const { repo } = await testFarm();
    const a = await repo.saveTreatmentType({ name: 'b-vaccine', kind: 'vaccine' });
    const b = await repo.saveTreatmentType({ name: 'A-wormer', kind: 'deworming' });
    await repo.saveTreatmentType({ id: b, name: 'A-wormer', kind: 'deworming', active: false });
    await repo.addInitialAnimals({ sex: 'F' });
    await repo.recordTreatment({ typeId: b, animalIds: [1], date: TODAY });
    expect((await repo.listTreatmentTypes()).map((t) => t.id)).toEqual([a]);
    expect((await repo.listTreatmentTypes(true)).map((t) => [t.name, t.uses, t.active])).toEqual([
      ['A-wormer', 1, 0],
      ['b-vaccine', 0, 1],
    ]);
  });

  it.each([
    [false, 0],
    [0, 0],
    [true, 1],
    [1, 1],
    [null, 1],
    [undefined, 1],
  ])('stores active %s as %i when saving a type row', async (active, stored) => {
    const { db, repo } = await testFarm();
    const id = await repo.saveTreatmentType({ name: 'Wormer', kind: 'deworming' });
    await repo.saveTreatmentType({ id, name: 'Wormer', kind: 'deworming', active });
    expect(rows(db, 'SELECT active FROM treatment_types')).toEqual([{ active: stored }]);
  });
});

describe('recordTreatment and deleteTreatment', () => {
  it.each([
    ['no type', { typeId: null, animalIds: [1], date: TODAY }, 'type_required'],
    ['no animals', { typeId: 1, animalIds: [], date: TODAY }, 'animals_required'],
    ['tomorrow', { typeId: 1, animalIds: [1], date: '2025-06-16' }, 'future_date'],
    ['a cost of -5', { typeId: 1, animalIds: [1], date: TODAY, cost: -5 }, 'bad_amount'],
  ])('refuses %s', async (_name, treatment, code) => {
    const farm = await testFarm();
    await farm.repo.saveTreatmentType({ name: 'V' });
    await farm.repo.addInitialAnimals({ sex: 'F' });
    await expectRefused(farm, () => farm.repo.recordTreatment(treatment), code);
  });

  it('treats a zone at a cost: one link per animal, a health expense, and deletes it all again', async () => {
    const { db, repo } = await testFarm();
    const type = await repo.saveTreatmentType({ name: 'Enterotoxemia' });
    const zone = await repo.saveZone({ name: 'North' });
    const ids = await repo.addInitialAnimals({ sex: 'F', zone_id: zone }, 30);
    const id = await repo.recordTreatment({
      typeId: type,
      animalIds: [...ids, ids[0]!],
      date: TODAY,
      cost: '450',
      dose: ' 2 ml ',
      nextDate: '2025-12-15',
      zoneName: ' North ',
    });
    expect(rows(db, 'SELECT date, type_id, dose, cost, next_date, zone_name FROM treatments')).toEqual([
      { date: TODAY, type_id: type, dose: '2 ml', cost: 450, next_date: '2025-12-15', zone_name: 'North' },
    ]);
    expect(count(db, 'treatment_animals')).toBe(30);
    expect(rows(db, 'SELECT category, amount, notes, source_type, source_id FROM expenses')).toEqual([
      { category: 'health', amount: 450, notes: 'Enterotoxemia × 31', source_type: 'treatment', source_id: id },
    ]);
    expect(audit(db).at(-1)).toEqual({ action: 'create', entity: 'treatment', entity_id: id, details: { typeId: type, n: 31, cost: 450 } });
    expect((await repo.listTreatments()).map((t) => [t.type_name, t.n_animals])).toEqual([['Enterotoxemia', 30]]);
    await expect(repo.deleteExpense(1)).rejects.toMatchObject({ code: 'linked_expense' });

    await repo.deleteTreatment(id);
    expect(count(db, 'treatments') + count(db, 'treatment_animals') + count(db, 'expenses')).toBe(0);
    expect(audit(db).at(-1)).toEqual({ action: 'delete', entity: 'treatment', entity_id: id, details: null });
  });

  it('writes no expense for a free treatment', async () => {
    const { db, repo } = await testFarm();
    await repo.saveTreatmentType({ name: 'V' });
    await repo.addInitialAnimals({ sex: 'F' });
    await repo.recordTreatment({ typeId: 1, animalIds: [1], date: TODAY });
    expect(rows(db, 'SELECT cost FROM treatments')).toEqual([{ cost: 0 }]);
    expect(count(db, 'expenses')).toBe(0);
  });

  it('lists the newest treatments up to the limit', async () => {
    const { repo } = await testFarm();
    await repo.saveTreatmentType({ name: 'V' });
    await repo.addInitialAnimals({ sex: 'F' });
    for (const date of ['2025-01-01', '2025-03-01', '2025-02-01']) await repo.recordTreatment({ typeId: 1, animalIds: [1], date });
    expect((await repo.listTreatments(2)).map((t) => t.date)).toEqual(['2025-03-01', '2025-02-01']);
  });
});
