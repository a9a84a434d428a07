// The user's text for a failed change.
import { failureMessage } from '../../data/failure';
import { fill, type T } from './translator';

/**
 * The translated text of a domain error's code when the dictionary has it;
 * otherwise the text of `err_unknown`, ": " and the error's message.
 */
export function errorText(error: unknown, t: T): string {
  const code = error !== null && typeof error === 'object' && 'code' in error ? error.code : undefined;
  if (typeof code === 'string') {
    const key = `err_${code}`;
    const text = t(key);
    // A refused field names itself: "{field}" and its limits are filled in.
    const values = (error as { values?: unknown }).values;
    if (text && text !== key) return values && typeof values === 'object' ? fill(text, values as Record<string, string | number>) : text;
  }
  return `${t('err_unknown')}: ${failureMessage(error)}`;
}
