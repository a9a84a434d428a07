// The text function of a language and the filling of placeholders.
import { messages, type Lang } from './messages';

export type T = (key: string) => string;

function lookup(lang: Lang, key: string): string | undefined {
  const table = messages[lang] as Readonly<Record<string, string>>;
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
}

/** `t` of a language: the text of a key, or the key itself when there is none. */
export function translator(lang: Lang): T {
  return (key) => lookup(lang, key) ?? key;
}

/** The plain Arabic lookup: nothing for a missing key. */
export const plainArabic: T = (key) => lookup('ar', key) ?? '';

/**
 * Replaces the first "{name}" of each given placeholder. The value goes in
 * through a function, so "$&" or "$1" in a user's text stays as typed.
 */
export function fill(text: string, values: Readonly<Record<string, string | number>>): string {
  let out = text;
  for (const [name, value] of Object.entries(values)) {
    out = out.replace(`{${name}}`, () => String(value));
  }
  return out;
}
