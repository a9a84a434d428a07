// The user's text for a failed sync: the translation of a sync error code,
// else the failure's own text.
import type { T } from '../app/i18n/translator';

export function syncErrorText(error: unknown, t: T): string {
  const text =
    error !== null && typeof error === 'object' && 'message' in error ? String(error.message) : String(error);
  const key = `syncErr_${text}`;
  const translated = t(key);
  return translated === key || translated === '' ? text : translated;
}
