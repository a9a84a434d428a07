// The one seam to the desktop shell: its invoke bridge, its dialog client and
// the farm database interface over the host. Each is loaded on first use, so
// a page that never calls the host never loads them; tests replace this module.
import type { FarmDb } from '../data/farmDb';
import type { InvokeArgs, InvokeOptions } from '../host/core';
import type { MessageOptions, OpenOptions, SaveOptions } from '../host/dialog';

export type { DialogFilter } from '../host/dialog';
export type { InvokeArgs, InvokeOptions };
export type OpenDialogOptions = OpenOptions;
export type SaveDialogOptions = SaveOptions;
export type AskOptions = Omit<MessageOptions, 'buttons'>;

/** Calls a host command; rejects with the host's error text as a plain string. */
export async function invoke<T>(cmd: string, args?: InvokeArgs, options?: InvokeOptions): Promise<T> {
  const { loadInvoke } = await import('../host/invoke');
  return (await loadInvoke())<T>(cmd, args, options);
}

/** The native open-file dialog: the chosen path(s), or null when cancelled. */
export async function openDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
  return (await import('../host/dialog')).open(options);
}

/** The native save-file dialog: the chosen path, or null when cancelled. */
export async function saveDialog(options: SaveDialogOptions): Promise<string | null> {
  return (await import('../host/dialog')).save(options);
}

/** A native Yes/No question: true when the answer is Yes. */
export async function askDialog(text: string, options: AskOptions): Promise<boolean> {
  return (await import('../host/dialog')).ask(text, options);
}

/** A new database interface that reaches whatever farm the host has open. */
export async function openHostDb(): Promise<FarmDb> {
  return (await import('../data/hostDb')).hostDb();
}
