// Texts of stored codes (categories, statuses, origins, verdicts, reasons):
// the dictionary's text of prefix + code, or the stored text itself when the
// dictionary has none, so an unexpected value from a sync file still reads.
import { isolate } from '../i18n/format';
import type { Lang } from '../i18n/messages';
import type { T } from '../i18n/translator';
import { feedNoteText } from './qty';

export function prefixedLabel(t: T, prefix: string, code: string | null | undefined): string {
  if (code == null || code === '') return '—';
  const key = prefix + code;
  const text = t(key);
  return text && text !== key ? text : code;
}

// The name a linked expense's note starts with: the feed's or the product's, before " × " and its figure.
const NAMED = /^(.+?) × (?=\d)/s;

/**
 * An expense's note as the page shows it. A linked one (a feed purchase, a
 * treatment's cost) has its feed's unit in the page's words, and its name
 * isolated: an Arabic name on a French line (or a French one on an Arabic
 * line) would pull the quantity over to its side, away from its unit.
 */
export function expenseNoteText(t: T, lang: Lang, expense: { source_type: string | null; notes: string | null }): string {
  if (!expense.source_type) return expense.notes ?? '';
  const note = expense.source_type === 'feed' ? feedNoteText(t, lang, expense.notes) : (expense.notes ?? '');
  return note.replace(NAMED, (_, name: string) => `${isolate(name)} × `);
}
