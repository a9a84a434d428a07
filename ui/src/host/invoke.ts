// Loads the invoke module on first use and hands out its `invoke`.
import type { invoke as InvokeFn } from './core';

export type Invoke = typeof InvokeFn;

let loading: Promise<Invoke> | null = null;

export function loadInvoke(): Promise<Invoke> {
  loading ??= import('./core').then((m) => m.invoke);
  return loading;
}
