// Changes bound to the farm they started on: a site sync, a sync-file import,
// a restore, a farm filled from a file. While one runs the shell will not
// close or change the open farm; each also sends that farm's id with its
// writes, so the host refuses them if another farm got open all the same.
import { useSyncExternalStore } from 'react';

let held = 0;
const listeners = new Set<() => void>();

function notify(): void {
  for (const listener of listeners) listener();
}

/** True while any bound change runs. */
export function farmHeld(): boolean {
  return held > 0;
}

/** Runs `change` with the open farm held; the hold ends with it, failed or not. */
export async function holdingFarm<T>(change: () => Promise<T>): Promise<T> {
  held += 1;
  notify();
  try {
    return await change();
  } finally {
    held -= 1;
    notify();
  }
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Re-renders when a bound change starts or ends. */
export function useFarmHeld(): boolean {
  return useSyncExternalStore(subscribe, farmHeld);
}
