// The front end's facade over the host's farm commands. Every operation
// passes the host's error on unchanged.
import { hostDb } from '../data/hostDb';
import type { FarmDb } from '../data/farmDb';
import { invoke, type BackupEntry } from '../host/invoke';

export type { FarmInfo } from '../host/invoke';

/** One backup file of a farm, as the host lists it (newest first). */
export type FarmBackup = BackupEntry;

export const farmRegistry = {
  list() {
    return invoke('list_farms');
  },

  /** The new farm's id. */
  add(name: string) {
    return invoke('add_farm', { name });
  },

  /** Opens the farm on the host and gives a database interface for it. */
  async open(id: number): Promise<FarmDb> {
    await invoke('open_farm', { id });
    return hostDb();
  },

  async close(): Promise<void> {
    await invoke('close_farm');
  },

  /** The backups of a farm, open or not: what a farm that fails to open can come back from. */
  backups(id: number): Promise<FarmBackup[]> {
    return invoke('list_farm_backups', { id });
  },

  /** Puts one of `backups(id)` in place of the farm's file; the farm is left closed. */
  async restore(id: number, path: string): Promise<void> {
    await invoke('restore_farm_backup', { id, path });
  },
};

export type FarmRegistry = typeof farmRegistry;
