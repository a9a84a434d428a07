// The installation's one site sync, held here rather than in the page: leaving
// the sync page and coming back finds the running sync (busy, with its
// cancel), and cannot start a second one beside it. While it runs the open
// farm is held (the shell will not switch farm) and every write it makes names
// the farm it started on.
import { useSyncExternalStore } from 'react';
import { holdingFarm } from '../shared/farmHold';
import { SiteError } from './siteError';
import { siteSync, type SiteSyncResult } from './siteSync';

export interface SiteSyncRun {
  /** The farm the sync started on. */
  farmId: number;
  /** False once the upload's last part has left: the site may have taken it, so the sync goes to its end. */
  cancellable: boolean;
}

let current: { run: SiteSyncRun; controller: AbortController } | null = null;
const listeners = new Set<() => void>();

function publish(next: typeof current): void {
  current = next;
  for (const listener of listeners) listener();
}

/**
 * Runs the site sync of farm `farmId` with the site farm that `siteFarm` gives
 * (none: the linked one); `siteFarm` runs inside the sync, so it is cancelled
 * and held with it. Fails with BUSY while another site sync runs.
 */
export function startSiteSync(
  farmId: number,
  siteFarm?: (signal: AbortSignal) => Promise<number>,
): Promise<SiteSyncResult> {
  if (current) return Promise.reject(new SiteError('BUSY'));
  const controller = new AbortController();
  const mine = { run: { farmId, cancellable: true }, controller };
  publish(mine);
  const cancellable = (can: boolean) => {
    if (current === mine && mine.run.cancellable !== can) {
      mine.run = { ...mine.run, cancellable: can };
      publish(mine);
    }
  };
  return holdingFarm(async () => {
    try {
      const id = siteFarm ? await siteFarm(controller.signal) : undefined;
      return await siteSync(id, { farmId, signal: controller.signal, cancellable });
    } finally {
      publish(null);
    }
  });
}

/** Cancels the running site sync, if it can still be cancelled. */
export function cancelSiteSync(): void {
  if (current?.run.cancellable) current.controller.abort();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The running site sync, or null. */
export function useSiteSyncRun(): SiteSyncRun | null {
  return useSyncExternalStore(subscribe, () => current?.run ?? null);
}
