// Each screen's data load as the benchmark times it, shared by the Node side
// and the bundle that runs the same loads inside the real window's page.
import type { FarmRepository } from '../../ui/src/data/repository';

/** The farm's "today": the generated years end here. */
export const END = '2025-06-15';

export const loads: [string, (repo: FarmRepository) => Promise<unknown>][] = [
  ['dashboard', (r) => r.dashboard()],
  ['overview', (r) => r.overview()],
  ['ewePerformance', (r) => r.ewePerformance()],
  ['listAnimals active', (r) => r.listAnimals({ status: 'active' })],
  ['listAnimals all', (r) => r.listAnimals({ status: 'all' })],
  ['listZones', (r) => r.listZones()],
  ['lambAlerts', (r) => r.lambAlerts()],
  ['listFeedTypes', (r) => r.listFeedTypes()],
  ['listTreatments', (r) => r.listTreatments()],
  ['sales all time', (r) => Promise.all([r.listSales(), r.listIncomes(), r.listDeaths(), r.byBreed(), r.saleTotals()])],
  ['getAnimal ewe', async (r) => r.getAnimal((await topEwe(r)).id)],
];

/** The ewe with the most lambings (ten years of them on the large farm). */
export async function topEwe(repo: FarmRepository): Promise<{ id: number; code: string }> {
  const [row] = await repo.db.select<{ id: number; code: string }>(
    'SELECT a.id, a.code FROM lambings l JOIN animals a ON a.id = l.ewe_id GROUP BY l.ewe_id ORDER BY COUNT(*) DESC, a.id LIMIT 1',
  );
  return row!;
}

export function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}
