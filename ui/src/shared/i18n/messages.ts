// The two-language dictionary and the language codes.
import { ar } from './messages.ar.ts';
import { fr, type MessageKey } from './messages.fr.ts';

export type { MessageKey };
export type Lang = 'ar' | 'fr';

export const messages: Readonly<Record<Lang, Readonly<Record<MessageKey, string>>>> = { ar, fr };

/** "fr" for "fr", Arabic for anything else (the default language). */
export function toLang(value: unknown): Lang {
  return value === 'fr' ? 'fr' : 'ar';
}

export function otherLang(lang: Lang): Lang {
  return lang === 'ar' ? 'fr' : 'ar';
}

/** The language's own name, as the language buttons show it. */
export const langNames: Readonly<Record<Lang, string>> = { ar: 'العربية', fr: 'Français' };
