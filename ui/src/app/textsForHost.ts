// The few texts the desktop program shows by itself, before any page exists (a
// refusal at start-up): taken from the dictionaries when the front end is built
// and carried beside its files as `host-texts.json`.
import { messages, type Lang, type MessageKey } from '../shared/i18n/messages.ts';

export const HOST_TEXTS_FILE = 'host-texts.json';

/** The program's name for each text, and the dictionary key it comes from. */
const HOST_TEXT_KEYS = {
  secondCopy: 'sysErr_secondCopy',
  folderUnwritable: 'sysErr_folderUnwritable',
  close: 'close',
} as const satisfies Record<string, MessageKey>;

export type HostTexts = Record<Lang, Record<keyof typeof HOST_TEXT_KEYS, string>>;

export function hostTexts(): HostTexts {
  const pick = (lang: Lang) =>
    Object.fromEntries(Object.entries(HOST_TEXT_KEYS).map(([name, key]) => [name, messages[lang][key]])) as HostTexts[Lang];
  return { ar: pick('ar'), fr: pick('fr') };
}
