import { describe, expect, it } from 'vitest';
import { audit, expectRefused, rows, testFarm } from '../test/farm';

describe('zones', () => {
  it('counts active animals per zone and category, the rest in none', async () => {
    const { repo } = await testFarm();
    expect(await repo.listZones()).toEqual({ zones: [], none: { total: 0, by: {} } });
    const pen = await repo.saveZone({ name: 'Pen', capacity: '0', notes: ' ' });
    const [e1, e2] = await repo.addInitialAnimals({ sex: 'F', zone_id: pen }, 2);
    await repo.addInitialAnimals({ sex: 'M', is_breeder: true, zone_id: pen });
    const [gone] = await repo.addInitialAnimals({ sex: 'F', zone_id: pen });
    await repo.exitAnimal({ id: gone!, status: 'dead', date: '2025-06-01' });
    await repo.addInitialAnimals({ sex: 'M', birth_date: '2025-05-01' });
    expect(await repo.listZones()).toEqual({
      zones: [{ id: pen, name: 'Pen', capacity: null, notes: null, total: 3, by: { ewe: 2, ram: 1 } }],
      none: { total: 1, by: { lamb_m: 1 } },
    });
    await repo.deleteZone(pen);
    expect(await repo.listZones()).toEqual({ zones: [], none: { total: 4, by: { ewe: 2, ram: 1, lamb_m: 1 } } });
    expect([e1, e2]).toEqual([1, 2]);
  });

  it('refuses a blank name or one taken in any case, accents included', async () => {
    const farm = await testFarm();
    await farm.repo.saveZone({ name: 'Bergerie Été' });
    await expectRefused(farm, () => farm.repo.saveZone({ name: 'Bergerie Été' }), 'name_taken');
    await expectRefused(farm, () => farm.repo.saveZone({ name: 'BERGERIE ÉTÉ' }), 'name_taken');
    await expectRefused(farm, () => farm.repo.saveZone({ name: '  ' }), 'name_required');
    await expect(farm.repo.saveZone({ name: 'Bergerie Ete' })).resolves.toBe(2);
  });

  it('moves animals into and out of zones, logging the target', async () => {
    const farm = await testFarm();
    const { db, repo } = farm;
    const zone = await repo.saveZone({ name: 'North' });
    await repo.addInitialAnimals({ sex: 'F' }, 2);
    await repo.moveAnimals([1, 2], zone);
    expect(audit(db).at(-1)).toEqual({ action: 'move', entity: 'zone', entity_id: zone, details: { animals: [1, 2] } });
    await repo.moveAnimals([2], null);
    expect(rows(db, 'SELECT zone_id FROM animals ORDER BY id')).toEqual([{ zone_id: zone }, { zone_id: null }]);
    expect(audit(db).at(-1)).toEqual({ action: 'move', entity: 'zone', entity_id: null, details: { animals: [2] } });
    await expectRefused(farm, () => repo.moveAnimals([], zone), 'animals_required');
  });
});

describe('saveBreeds', () => {
  it('stores the cleaned list and refuses an empty one', async () => {
    const farm = await testFarm();
    await farm.repo.saveBreeds(['Sardi', ' ', ' Sardi', "D'man"]);
    expect((await farm.repo.getSettings()).breeds).toBe("Sardi\nD'man");
    await expectRefused(farm, () => farm.repo.saveBreeds([' ', '']), 'name_required');
  });

  it.each([
    ['a rename', [{ from: 'Sardi', to: ' Sardi Pure ' }], ['Sardi Pure', "D'man", 'Timahdite', 'sardi']],
    ['a swap', [{ from: 'Sardi', to: "D'man" }, { from: "D'man", to: 'Sardi' }], ["D'man", 'Sardi', 'Timahdite', 'sardi']],
    ['a chain', [{ from: 'Sardi', to: "D'man" }, { from: "D'man", to: 'Timahdite' }], ["D'man", 'Timahdite', 'Timahdite', 'sardi']],
    ['a rename to blank', [{ from: 'Sardi', to: '  ' }], ['Sardi', "D'man", 'Timahdite', 'sardi']],
  ])('keeps each animal breed through %s', async (_name, renames, breeds) => {
    const { db, repo } = await testFarm();
    for (const breed of ['Sardi', "D'man", 'Timahdite', 'sardi']) await repo.addInitialAnimals({ sex: 'F', breed });
    await repo.exitAnimal({ id: 1, status: 'dead', date: '2025-06-01' });
    await repo.saveBreeds(['Sardi', "D'man", 'Timahdite'], renames);
    expect(rows(db, 'SELECT breed FROM animals ORDER BY id').map((r) => r.breed)).toEqual(breeds);
    expect(audit(db).at(-1)).toEqual({
      action: 'update',
      entity: 'breeds',
      entity_id: null,
      details: { list: ['Sardi', "D'man", 'Timahdite'], renames },
    });
  });
});
