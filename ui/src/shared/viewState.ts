// Page filters kept in memory while a farm is open. A key written from
// outside (the tag search, the zones page) reaches a page already on screen.
import { useCallback, useSyncExternalStore } from 'react';

const viewStateStore = new Map<string, unknown>();
const listeners = new Set<() => void>();

function notify(): void {
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function setViewState(key: string, value: unknown): void {
  viewStateStore.set(key, value);
  notify();
}

export function clearViewState(): void {
  viewStateStore.clear();
  notify();
}

export function getViewState<V>(key: string, fallback: V): V {
  return viewStateStore.has(key) ? (viewStateStore.get(key) as V) : fallback;
}

/** The store's value for the key, else the default; `set` writes the store. */
export function useViewState<V>(key: string, fallback: V): [V, (value: V) => void] {
  const value = useSyncExternalStore(subscribe, () => getViewState(key, fallback));
  const set = useCallback((next: V) => setViewState(key, next), [key]);
  return [value, set];
}
