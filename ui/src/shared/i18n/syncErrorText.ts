// The user's text for a failed sync: the translation of a sync error code,
// else the failure's own text. The shell, the farm picker and the sync page share it.
import { failureMessage } from '../../data/failure';
import type { T } from './translator';

export function syncErrorText(error: unknown, t: T): string {
  const text = failureMessage(error);
  const key = `syncErr_${text}`;
  const translated = t(key);
  return translated === key || translated === '' ? text : translated;
}
