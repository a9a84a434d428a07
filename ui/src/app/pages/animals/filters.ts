// The animals page's filters as stored in the view state, and their reading
// against what the farm holds now.
import type { AnimalRow } from '../../../data/animals';

export const statusChoices = ['active', 'sold', 'dead', 'culled'] as const;

export type ZoneFilter = 'all' | 'none' | number;

/** A stored zone filter; a zone that no longer exists (or a damaged value) reads as all. */
export function zoneFilterOf(stored: unknown, zones: readonly { id: number }[]): ZoneFilter {
  if (stored === 'none') return zones.length ? 'none' : 'all';
  const id = typeof stored === 'number' ? stored : typeof stored === 'string' && /^\d+$/.test(stored) ? Number(stored) : NaN;
  return zones.some((zone) => zone.id === id) ? id : 'all';
}

/** A stored choice among fixed values, else the fallback. */
export function choiceOf<V extends string>(stored: unknown, choices: readonly V[], fallback: V): V | 'all' {
  return stored === 'all' || choices.includes(stored as V) ? (stored as V | 'all') : fallback;
}

export function byCategory(rows: readonly AnimalRow[], category: string): readonly AnimalRow[] {
  return category === 'all' ? rows : rows.filter((row) => row.category === category);
}
