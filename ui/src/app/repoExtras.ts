// Repository reads that the shell and the widgets need but that arrive with
// the record operations; until then they answer empty.
import type { FarmRepository } from '../data/repository';

export interface ZoneOption {
  id: number;
  name: string;
}

interface ZoneLister {
  listZones(): Promise<{ zones: ZoneOption[] }>;
}

interface TagFinder {
  findByTag(text: string): Promise<{ id: number }[]>;
}

export async function listZonesOf(repo: FarmRepository): Promise<ZoneOption[]> {
  const lister = repo as FarmRepository & Partial<ZoneLister>;
  return lister.listZones ? (await lister.listZones()).zones : [];
}

export async function findByTagOf(repo: FarmRepository, text: string): Promise<{ id: number }[]> {
  const finder = repo as FarmRepository & Partial<TagFinder>;
  return finder.findByTag ? finder.findByTag(text) : [];
}
