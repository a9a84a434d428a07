// Texts of stored codes (categories, statuses, origins, verdicts, reasons):
// the dictionary's text of prefix + code, or the stored text itself when the
// dictionary has none, so an unexpected value from a sync file still reads.
import type { T } from '../i18n/translator';

export function prefixedLabel(t: T, prefix: string, code: string | null | undefined): string {
  if (code == null || code === '') return '—';
  const key = prefix + code;
  const text = t(key);
  return text && text !== key ? text : code;
}
