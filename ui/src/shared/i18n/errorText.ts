// The user's text for a failed change.
import { failureMessage } from '../../data/failure';
import { fill, type T } from './translator';

// The host's and SQLite's common texts, first match wins: the dictionary key and
// what goes in its placeholders.
const SYSTEM_TEXTS: readonly [RegExp, string, (m: RegExpExecArray) => Record<string, string>][] = [
  [/^restore refused, the farm is unchanged: .*? in (.+) \(.*\)$/s, 'sysErr_restoreNoCopy', (m) => ({ path: m[1]! })],
  [/^another copy of Harvel Farm is already using the data folder/, 'sysErr_secondCopy', () => ({})],
  [/^farm file missing: (.*)$/s, 'sysErr_farmMissing', (m) => ({ file: m[1]! })],
  [/^farm file empty: (.*)$/s, 'sysErr_farmEmpty', (m) => ({ file: m[1]! })],
  [/^not a farm database: |file is not a database|database disk image is malformed|^integrity_check: /, 'sysErr_farmDamaged', () => ({})],
  [/database or disk is full|No space left on device/i, 'sysErr_diskFull', () => ({})],
  [/Read-only file system|readonly database|Permission denied/, 'sysErr_readOnly', (m) => ({ path: /\/[^\s:()'"]+/.exec(m.input)?.[0] ?? '' })],
  [/FOREIGN KEY constraint failed/, 'sysErr_foreignKey', () => ({})],
];

/**
 * The user's text for one of the host's common system failures (disk full,
 * read-only folder, missing or damaged farm file, second copy...), with the
 * technical text kept on a details line below; null for any other failure.
 */
export function systemErrorText(error: unknown, t: T): string | null {
  const message = failureMessage(error);
  for (const [pattern, key, values] of SYSTEM_TEXTS) {
    const match = pattern.exec(message);
    if (!match) continue;
    const filled = values(match);
    const text = key === 'sysErr_readOnly' && !filled.path ? t('sysErr_readOnlyAny') : fill(t(key), filled);
    return `${text}\n${t('errDetails')}: ${message}`;
  }
  return null;
}

/**
 * The translated text of a domain error's code when the dictionary has it; the
 * text of a common system failure (systemErrorText); otherwise the text of
 * `err_unknown`, ": " and the error's message.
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
  return systemErrorText(error, t) ?? `${t('err_unknown')}: ${failureMessage(error)}`;
}
