// The replies of the host's sync commands.

/** What a sync file holds, as `sync_peek` reads it. */
export interface SyncPeek {
  farmName: unknown;
  device: unknown;
  exportedAt: unknown;
  animals: unknown;
  sameFarm: boolean;
  otherFarm: boolean;
  empty: boolean;
}

/** The counts of one import. */
export interface SyncSummary {
  added: number;
  updated: number;
  deleted: number;
  renamed: string[];
  farmName: string;
  device: string;
  exportedAt: string;
}
