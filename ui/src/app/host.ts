// The one seam to the desktop shell: its invoke bridge, its dialog client and
// the farm database interface over the host. Each is loaded on first use, so
// a page that never calls the host never loads them; tests replace this module.
import type { FarmDb } from '../data/farmDb';

export type InvokeArgs = Record<string, unknown> | Uint8Array;

export interface InvokeOptions {
  headers?: Record<string, string>;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  multiple?: boolean;
  directory?: boolean;
  filters?: DialogFilter[];
  title?: string;
}

export interface SaveDialogOptions {
  defaultPath?: string;
  filters?: DialogFilter[];
  title?: string;
}

export interface AskOptions {
  title?: string;
  kind?: 'info' | 'warning' | 'error';
}

type InvokeFn = <T>(cmd: string, args?: InvokeArgs, options?: InvokeOptions) => Promise<T>;

interface InvokeModule {
  loadInvoke(): Promise<InvokeFn>;
}

interface DialogModule {
  open(options: OpenDialogOptions): Promise<string | string[] | null>;
  save(options: SaveDialogOptions): Promise<string | null>;
  ask(text: string, options: AskOptions): Promise<boolean>;
}

interface HostDbModule {
  hostDb(): FarmDb;
}

// The shell's modules (`loadInvoke`, the dialog client, `hostDb`), bundled
// lazily when they are present in the tree.
const shellModules = import.meta.glob(['../host/invoke.ts', '../host/dialog.ts', '../data/hostDb.ts']);

async function load<T>(path: string): Promise<T> {
  const loader = shellModules[path];
  if (!loader) throw `${path} is not part of this build`;
  return (await loader()) as T;
}

/** Calls a host command; rejects with the host's error text as a plain string. */
export async function invoke<T>(cmd: string, args?: InvokeArgs, options?: InvokeOptions): Promise<T> {
  const call = await (await load<InvokeModule>('../host/invoke.ts')).loadInvoke();
  return call<T>(cmd, args, options);
}

/** The native open-file dialog: the chosen path(s), or null when cancelled. */
export async function openDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
  return (await load<DialogModule>('../host/dialog.ts')).open(options);
}

/** The native save-file dialog: the chosen path, or null when cancelled. */
export async function saveDialog(options: SaveDialogOptions): Promise<string | null> {
  return (await load<DialogModule>('../host/dialog.ts')).save(options);
}

/** A native Yes/No question: true when the answer is Yes. */
export async function askDialog(text: string, options: AskOptions): Promise<boolean> {
  return (await load<DialogModule>('../host/dialog.ts')).ask(text, options);
}

/** A new database interface that reaches whatever farm the host has open. */
export async function openHostDb(): Promise<FarmDb> {
  return (await load<HostDbModule>('../data/hostDb.ts')).hostDb();
}
