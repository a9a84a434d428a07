// The dialog client: native open, save and message boxes through the host's
// dialog service. `ask` is `message` with the buttons Yes and No.
import { invoke, type MessageOptions, type OpenOptions, type SaveOptions } from './invoke';

export type { DialogFilter, MessageButtons, MessageKind, MessageOptions, OpenOptions, SaveOptions } from './invoke';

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
