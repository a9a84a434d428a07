// The dialog client: native open, save and message boxes through the host's
// dialog service. `ask` is `message` with the buttons Yes and No. Callers load it with import() at first use.
import { invoke } from './core';

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  /** Choose a folder instead of a file. */
  directory?: boolean;
  /** Several files; the answer is then an array. */
  multiple?: boolean;
}

export interface SaveOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export type MessageKind = 'info' | 'warning' | 'error';
export type MessageButtons = 'Ok' | 'OkCancel' | 'YesNo' | 'YesNoCancel' | string[];

export interface MessageOptions {
  title?: string;
  kind?: MessageKind;
  buttons?: MessageButtons;
  /**
   * The page's language: the texts shown on the buttons, in their order, and
   * a right-to-left box. The answer stays the button's own name ("Yes").
   */
  localized?: { labels: string[]; rtl: boolean };
}

/** The chosen path (paths when `multiple`), or null when cancelled. */
export function open(options: OpenOptions = {}): Promise<string | string[] | null> {
  return invoke('plugin:dialog|open', { ...options });
}

/** The chosen path, or null when cancelled. */
export function save(options: SaveOptions = {}): Promise<string | null> {
  return invoke('plugin:dialog|save', { ...options });
}

/** The label of the button pressed. */
export function message(text: string, options: MessageOptions = {}): Promise<string> {
  return invoke('plugin:dialog|message', { message: text, ...options });
}

/** True when the answer is Yes. */
export async function ask(text: string, options: Omit<MessageOptions, 'buttons'> = {}): Promise<boolean> {
  return (await message(text, { ...options, buttons: 'YesNo' })) === 'Yes';
}
