// The link between the open farm and its site farm (the settings keys
// `syncSiteFarmId` and `syncSiteLast`), and the open farm's sync bytes. These
// settings go around the repository, whose settings know only their fixed keys.
import { invoke, type SyncSummary } from '../host/invoke';
import { SiteError } from './siteError';
import { fitted, siteCopyHead, type FarmStats } from './siteReplies';

/**
 * Imports sync file bytes into the open farm; the host takes its before-sync
 * backup just before the first change it makes. Refused when `expectFarm` is
 * given and another farm is open.
 */
export function importLocalBytes(bytes: Uint8Array, force: boolean, expectFarm?: number): Promise<SyncSummary> {
  const headers: Record<string, string> = {};
  if (force) headers['x-force'] = '1';
  if (expectFarm !== undefined) headers['x-expect-farm'] = String(expectFarm);
  return invoke('sync_import_bytes', bytes, Object.keys(headers).length ? { headers } : undefined);
}

/** The site's copy with the open farm merged into it, as the host gives it back. */
export interface MergedSiteCopy {
  /** The merge of this farm into the copy. */
  toSite: SyncSummary;
  /** The copy's farm summary, which travels with the upload. */
  stats: FarmStats;
  /** The copy's database file gzipped, as it is uploaded. */
  imageGzip: Uint8Array;
  /** The copy's sync file, for the merge back into this farm. */
  syncBytes: Uint8Array;
}

const GZIP_HEADER = [0x1f, 0x8b];
/** The smallest gzip member: a 10-byte header and an 8-byte trailer around the data. */
const GZIP_MIN = 18;

const startsWith = (bytes: Uint8Array, head: ArrayLike<number>) =>
  bytes.length >= head.length && Array.prototype.every.call(head, (b: number, i: number) => bytes[i] === b);

/** Whether `bytes` can be a whole gzip member: its magic, and room for a header and trailer. */
const gzipMember = (bytes: Uint8Array) => bytes.length >= GZIP_MIN && startsWith(bytes, GZIP_HEADER);

/**
 * Reads the host's reply to `sync_merge_site_copy`: a line of JSON {toSite,
 * stats, imageGzip: its length}, the gzipped database image, then the sync
 * file. A reply that does not hold all of it (short, or not two gzip members)
 * is HOST_REPLY, so nothing truncated is ever uploaded.
 */
export function readSiteCopyReply(reply: Uint8Array): MergedSiteCopy {
  const end = reply.indexOf(10);
  if (end < 0) throw new SiteError('HOST_REPLY', 'no head line');
  let value: unknown;
  try {
    value = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(reply.subarray(0, end)));
  } catch {
    throw new SiteError('HOST_REPLY', 'head line is not JSON');
  }
  const head = fitted(siteCopyHead, value, 'HOST_REPLY');
  const rest = reply.length - (end + 1);
  if (head.imageGzip > rest) throw new SiteError('HOST_REPLY', `image of ${head.imageGzip} bytes, ${rest} received`);
  const imageGzip = reply.subarray(end + 1, end + 1 + head.imageGzip);
  const syncBytes = reply.subarray(end + 1 + head.imageGzip);
  if (!gzipMember(imageGzip)) throw new SiteError('HOST_REPLY', 'the image is not gzipped');
  if (!gzipMember(syncBytes)) throw new SiteError('HOST_REPLY', 'the sync file is missing or cut short');
  return { toSite: head.toSite, stats: head.stats, imageGzip, syncBytes };
}

/**
 * Merges the open farm into the site's copy (`site`, gzipped as the site keeps
 * it or not; null when the site holds none) on the host: the copy is brought to
 * this program's schema (a newer one fails with UPDATE_APP) and merged with the
 * host's merge. A gzip that does not inflate fails as no database; one that
 * inflates past the transfer cap, with TOO_LARGE.
 */
export async function mergeSiteCopy(site: Uint8Array | null, expectFarm?: number): Promise<MergedSiteCopy> {
  const headers: Record<string, string> = {};
  if (!site) headers['x-site-none'] = '1';
  if (expectFarm !== undefined) headers['x-expect-farm'] = String(expectFarm);
  return readSiteCopyReply(await invoke('sync_merge_site_copy', site ?? new Uint8Array(0), { headers }));
}

export async function getSettingValue(key: string): Promise<string | null> {
  const rows = await invoke('db_select', { sql: 'SELECT value FROM settings WHERE key = ?', params: [key] });
  const value = rows[0]?.value;
  return value == null ? null : String(value);
}

const UPSERT = 'INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value';

export async function setSettingValue(key: string, value: string | null): Promise<void> {
  if (value === null) await invoke('db_execute', { sql: 'DELETE FROM settings WHERE key = ?', params: [key] });
  else await invoke('db_execute', { sql: UPSERT, params: [key, value] });
}

/** Links the farm `expectFarm` to its site farm and notes the time, in one write that no other farm takes. */
export async function writeSiteLink(siteFarmId: number, last: string, expectFarm?: number): Promise<void> {
  await invoke('db_batch', {
    stmts: [
      { sql: UPSERT, params: ['syncSiteFarmId', String(siteFarmId)] },
      { sql: UPSERT, params: ['syncSiteLast', last] },
    ],
    expectFarm,
  });
}

/** The linked site farm id, or null when the key is missing or not a number other than 0. */
export async function linkedSiteFarmId(): Promise<number | null> {
  const text = (await getSettingValue('syncSiteFarmId'))?.trim() ?? '';
  const id = text ? Number(text) : NaN;
  return Number.isFinite(id) && id !== 0 ? id : null;
}

/** Whether the open farm holds animals; one without any takes a site farm's name and settings when linked. */
export async function holdsAnimals(): Promise<boolean> {
  const rows = await invoke('db_select', { sql: 'SELECT EXISTS (SELECT 1 FROM animals) AS held', params: [] });
  return Number(rows[0]?.held) === 1;
}

/** Ends the link; the site farm and the last sync text stay. */
export function unlinkSiteFarm(): Promise<void> {
  return setSettingValue('syncSiteFarmId', null);
}

export function lastSiteSync(): Promise<string | null> {
  return getSettingValue('syncSiteLast');
}
