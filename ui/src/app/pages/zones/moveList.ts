// The animals the move dialog lists for a target zone and its filters.
import type { AnimalRow } from '../../../data/animals';

export interface MoveFilter {
  /** "all", "none", or a zone id as text. */
  source: string;
  /** "all" or a category. */
  category: string;
  search: string;
}

export function movable(animals: readonly AnimalRow[], target: number, filter: MoveFilter): AnimalRow[] {
  const needle = filter.search.trim().toLowerCase();
  return animals.filter((a) => {
    if (a.zone_id === target) return false;
    if (filter.source === 'none' ? a.zone_id !== null : filter.source !== 'all' && String(a.zone_id) !== filter.source)
      return false;
    if (filter.category !== 'all' && a.category !== filter.category) return false;
    return !needle || [a.code, a.ear_tag ?? '', a.name ?? ''].join(' ').toLowerCase().includes(needle);
  });
}
