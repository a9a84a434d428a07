// The front end's facade over the host's farm commands. Every operation
// passes the host's error on unchanged.
import { invoke, openHostDb } from '../app/host';
import type { FarmDb } from '../data/farmDb';

/** One farm as `list_farms` gives it. */
export interface FarmInfo {
  id: number;
  name: string;
  file: string;
  animals: number;
  ewes: number;
  current: boolean;
  last: boolean;
}

/** One backup file of a farm, as the host lists it (newest first). */
export interface FarmBackup {
  name: string;
  path: string;
  size: number;
  location: 'internal' | 'external';
}

export const farmRegistry = {
  list(): Promise<FarmInfo[]> {
    return invoke<FarmInfo[]>('list_farms');
  },

  /** The new farm's id. */
  add(name: string): Promise<number> {
    return invoke<number>('add_farm', { name });
  },

  /** Opens the farm on the host and gives a database interface for it. */
  async open(id: number): Promise<FarmDb> {
    await invoke<null>('open_farm', { id });
    return openHostDb();
  },

  async close(): Promise<void> {
    await invoke<null>('close_farm');
  },

  /** The backups of a farm, open or not: what a farm that fails to open can come back from. */
  backups(id: number): Promise<FarmBackup[]> {
    return invoke<FarmBackup[]>('list_farm_backups', { id });
  },

  /** Puts one of `backups(id)` in place of the farm's file; the farm is left closed. */
  async restore(id: number, path: string): Promise<void> {
    await invoke<string>('restore_farm_backup', { id, path });
  },
};

export type FarmRegistry = typeof farmRegistry;
