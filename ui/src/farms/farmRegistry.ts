// The front end's facade over the host's farm commands. Every operation
// passes the host's error on unchanged.
import { hostDb } from '../data/hostDb';
import type { FarmDb } from '../data/farmDb';
import { invoke } from '../host/invoke';

export type { FarmInfo } from '../host/invoke';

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
};

export type FarmRegistry = typeof farmRegistry;
