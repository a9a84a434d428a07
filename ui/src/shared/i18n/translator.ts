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
 * Replaces every "{name}" that has a value (a missing one, null or undefined,
 * gives nothing); a placeholder without one stays as written. One pass through
 * a function: "$&" or "{n}" in a user's text stays as typed.
 */
export function fill(text: string, values: Readonly<Record<string, string | number | null | undefined>>): string {
  return text.replace(/\{(\w+)\}/g, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(values, name) ? String(values[name] ?? '') : whole,
  );
}
