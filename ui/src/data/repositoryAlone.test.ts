// The repository class imported from its own file and nothing else of the data
// layer: every operation is there, because the class binds them itself.
import { expect, it, vi } from 'vitest';
import { farmDb } from '../test/farm';

it('answers its operations when its file is the only one imported', async () => {
  const db = await farmDb();
  vi.resetModules();
  const { FarmRepository } = await import('./repository');
  const repo = new FarmRepository(db, { today: () => '2025-06-15' });

  const id = await repo.saveZone({ name: 'Bergerie' });
  expect((await repo.listZones()).zones).toMatchObject([{ id, name: 'Bergerie', total: 0 }]);
  expect(await repo.listAnimals()).toEqual([]);
});
