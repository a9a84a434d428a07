// The user's text for a failed change.
import { failureMessage } from '../../data/failure';
import type { T } from './translator';

/**
 * The translated text of a domain error's code when the dictionary has it;
 * otherwise the text of `err_unknown`, ": " and the error's message.
 */
export function errorText(error: unknown, t: T): string {
  const code = error !== null && typeof error === 'object' && 'code' in error ? error.code : undefined;
  if (typeof code === 'string') {
    const key = `err_${code}`;
    const text = t(key);
    if (text && text !== key) return text;
  }
  return `${t('err_unknown')}: ${failureMessage(error)}`;
}
