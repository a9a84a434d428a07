// The user's words for any failure, in one place: a domain error's code, a
// sync or site code, one of the host's common failures (recognised by the
// host's own texts, `HOST_TEXTS`, and the system's by error number), else the
// generic text. A details line keeps the technical words where they help.
import { failureMessage, failureParts } from '../../data/failure';
import { HOST_TEXTS as H } from './textsFromHost';
import { fill, type T } from './translator';

export interface ErrorWords {
  text: string;
  /** The technical words, shown small under the text; null when there are none. */
  details: string | null;
}

/** The most of a text from elsewhere (a site's own error, an engine's message) that is shown. */
export const FOREIGN_TEXT_MAX = 200;

export function cutText(text: string, max = FOREIGN_TEXT_MAX): string {
  const chars = Array.from(text.length > max * 2 ? text.slice(0, max * 2) : text);
  return chars.length > max ? `${chars.slice(0, max).join('')}…` : text;
}

/**
 * The path a failure names, if any: in quotes, or from a "/" that starts a word
 * to the ": " before a reason, the bracketed reason the host adds last, or the
 * end. A folder's name may hold spaces ("/home/ali/Mes sauvegardes").
 */
export function pathIn(message: string): string {
  const quoted = /(['"])(\/[^'"]*)\1/.exec(message);
  if (quoted) return quoted[2]!;
  return /(?:^|\s)(\/.*?)(?=:\s|:$| \([^()]*(?:\([^()]*\))?[^()]*\)$|$)/.exec(message)?.[1] ?? '';
}

/**
 * A folder the host cannot create or write ("<prefix><folder>: <reason>"): the
 * folder, up to the last ": " (the system's texts hold none, a folder may), and the reason.
 */
function unwritableFolder(message: string): { path: string; reason: string } | null {
  const at = message.lastIndexOf(': ');
  if (!message.startsWith(H.folderUnwritable) || at < H.folderUnwritable.length) return null;
  return { path: message.slice(H.folderUnwritable.length, at), reason: message.slice(at + 2) };
}

/** The system's error number of a failure: the last "(os error N)" the host put in it. */
function osErrorIn(message: string): number | null {
  const found = [...message.matchAll(/\(os error (\d+)\)/g)].at(-1);
  return found ? Number(found[1]) : null;
}

/** The usual system failures by number (Linux's), and the key that words each. */
const OS_ERRORS: Readonly<Partial<Record<number, string>>> = {
  1: 'sysErr_denied', // EPERM
  2: 'sysErr_notFound', // ENOENT
  5: 'sysErr_io', // EIO
  13: 'sysErr_denied', // EACCES
  17: 'sysErr_exists', // EEXIST
  20: 'sysErr_notFound', // ENOTDIR
  28: 'sysErr_diskFull', // ENOSPC
  30: 'sysErr_readOnly', // EROFS
  122: 'sysErr_diskFull', // EDQUOT
};

type Match = (m: string) => Record<string, string> | null;

/** The table and the row's code of a refused sync value: "<table>: <code>". */
function badValueRow(rest: string): Record<string, string> {
  const at = rest.indexOf(': ');
  return { table: rest.slice(0, at), code: `\u2068${cutText(rest.slice(at + 2), 40)}\u2069` };
}

/** A farm table named in the farmer's words; one no dictionary knows, as it came. */
function tableWords(table: string, t: T): string {
  const key = `syncTable_${table}`;
  const words = t(key);
  return words && words !== key ? words : `\u2068${cutText(table, 40)}\u2069`;
}

/** The words of the failures the host tells in parts, by their code. */
const PART_KEYS: Readonly<Partial<Record<string, string>>> = {
  restore_no_copy: 'sysErr_restoreNoCopy',
};

// The host's common failures, first match wins: the dictionary key and its
// placeholders, or null. The host's own texts come first (they may hold a
// system failure as their reason), then the system's by number, then SQLite's.
// `full`: the sentence says all that the host's text does, so it has no details.
const SYSTEM: readonly [key: string, match: Match, full?: boolean][] = [
  // A sync file refused for a value of its tables: "<prefix><table>" or "<prefix><table>: <code>".
  ['syncErr_badValue', (m) => (m.startsWith(H.badSyncValue) && !m.includes(': ', H.badSyncValue.length) ? { table: m.slice(H.badSyncValue.length) } : null), true],
  ['syncErr_badValueRow', (m) => (m.startsWith(H.badSyncValue) ? badValueRow(m.slice(H.badSyncValue.length)) : null), true],
  ['sysErr_backupGone', (m) => (m === H.backupGone ? {} : null), true],
  ['sysErr_secondCopy', (m) => (m.startsWith(H.secondCopy) ? {} : null)],
  ['sysErr_farmMissing', (m) => (m.startsWith(H.farmFileMissing) ? { file: m.slice(H.farmFileMissing.length) } : null), true],
  ['sysErr_farmEmpty', (m) => (m.startsWith(H.farmFileEmpty) ? { file: m.slice(H.farmFileEmpty.length) } : null), true],
  ['sysErr_farmDamaged', (m) => (m.startsWith(H.notFarmDatabase) || m.startsWith(H.integrityCheck) || damagedDatabase(m) ? {} : null)],
  ...Object.entries(OS_ERRORS).map(([code, key]): [string, Match] => [
    key!,
    (m) => (osErrorIn(m) === Number(code) ? { path: pathIn(m) } : null),
  ]),
  ['sysErr_diskFull', (m) => (m.includes(H.diskFull) || m.includes(H.noSpace) ? {} : null)],
  [
    'sysErr_readOnly',
    (m) => (m.includes(H.readOnlyFileSystem) || m.includes(H.readOnlyDatabase) || m.includes(H.permissionDenied) ? { path: pathIn(m) } : null),
  ],
  ['sysErr_foreignKey', (m) => (m.includes(H.foreignKey) ? {} : null)],
];

/** SQLite's words for a file that is not a sound database. */
export function damagedDatabase(message: string): boolean {
  return message.includes(H.notADatabase) || message.includes(H.malformed);
}

/** Whether a failure's text is a code (NOT_SYNC_FILE, FARM_CHANGED...) rather than words. */
export const isCode = (text: string) => /^[A-Z][A-Z0-9_]*$/.test(text);

/** The code of a failure: an error's `code` (domain and site errors), or a host text that is a code. */
interface Coded {
  code: string;
  /** Raised with its code (domain and site errors), not a host text that is one. */
  coded: boolean;
  /** A site client's failure: it carries a details field, null or not. */
  site: boolean;
  details: string | null;
}

function codeOf(error: unknown): Coded | null {
  if (error !== null && typeof error === 'object' && 'code' in error && typeof error.code === 'string') {
    const site = 'details' in error;
    const details = site && typeof error.details === 'string' ? error.details : null;
    return { code: error.code, coded: true, site, details };
  }
  const message = failureMessage(error);
  return isCode(message) ? { code: message, coded: false, site: false, details: null } : null;
}

/** The words of a failure that carries a code; null when no dictionary knows it. */
function codeWords(error: unknown, found: Coded, t: T): ErrorWords | null {
  const { code, coded, details } = found;
  const has = (key: string) => {
    const text = t(key);
    return text && text !== key ? text : null;
  };
  // The site client's codes come as coded errors, the host's as plain texts:
  // each looks in its own texts first (UPDATE_APP reads differently for each).
  const order = coded ? ['err_', 'siteErr_', 'syncErr_'] : ['syncErr_', 'siteErr_', 'err_'];
  for (const prefix of order) {
    const text = has(prefix + code);
    if (!text) continue;
    if (prefix === 'err_') {
      // A refused field names itself: "{field}" and its limits are filled in.
      const values = (error as { values?: unknown }).values;
      return { text: values && typeof values === 'object' ? fill(text, values as Record<string, string | number>) : text, details };
    }
    // A bare code under its sentence tells the farmer nothing more: only the failure's own words go there.
    return { text, details };
  }
  const http = /^HTTP_(\d{3})$/.exec(code);
  if (http) return { text: fill(t(http[1]!.startsWith('5') ? 'siteErr_HTTP5' : 'siteErr_HTTP'), { status: http[1]! }), details };
  return null;
}

/**
 * The user's words for a failure and its details line. A site's code without
 * a text (its own words) shows as it came, cut to FOREIGN_TEXT_MAX characters.
 */
export function errorWords(error: unknown, t: T): ErrorWords {
  const found = codeOf(error);
  if (found) {
    const words = codeWords(error, found, t);
    if (words) return words;
    // The site's own words for a failure it has no code for, as they came.
    if (found.site) return { text: cutText(found.code), details: found.details };
  }
  // Told in parts: the sentence names the folder alone, the system's reason is the details.
  const parts = failureParts(error);
  const partKey = parts ? PART_KEYS[parts.code] : undefined;
  if (parts && partKey) return { text: fill(t(partKey), { path: `\u2066${parts.path}\u2069` }), details: parts.reason || null };
  const message = failureMessage(error);
  // The folder, named in the sentence, keeps its own direction on an Arabic line; the system's reason is the details.
  const folder = unwritableFolder(message);
  if (folder) return { text: fill(t('sysErr_folderUnwritableNow'), { path: `\u2066${folder.path}\u2069` }), details: folder.reason };
  for (const [key, match, full] of SYSTEM) {
    const values = match(message);
    if (!values) continue;
    if (values.table !== undefined) values.table = tableWords(values.table, t);
    const text = key === 'sysErr_readOnly' && !values.path ? t('sysErr_readOnlyAny') : fill(t(key), values);
    return { text, details: full ? null : message };
  }
  return { text: `${t('err_unknown')}: ${cutText(message)}`, details: null };
}

/**
 * Words as one text, the details on a line of their own inside an isolate: a
 * system's text keeps its own order (its closing bracket too) on an Arabic line.
 */
export function withDetails({ text, details }: ErrorWords, t: T): string {
  return details ? `${text}\n${t('errDetails')}: \u2068${details}\u2069` : text;
}

/** `errorWords` as one text, the details on a line of their own. */
export function errorText(error: unknown, t: T): string {
  return withDetails(errorWords(error, t), t);
}
