// The link between the open farm and its site farm (the settings keys
// `syncSiteFarmId` and `syncSiteLast`), and the site sync that uses it.
import { hostDb } from '../data/hostDb';
import { SiteError } from './siteApi';

async function settingValue(key: string): Promise<string | null> {
  const db = hostDb();
  const rows = await db.select<{ value: unknown }>('SELECT value FROM settings WHERE key = ?', [key]);
  const value = rows[0]?.value;
  return value == null ? null : String(value);
}

/** The linked site farm id, or null when the key is missing or not a number other than 0. */
export async function linkedSiteFarmId(): Promise<number | null> {
  const text = (await settingValue('syncSiteFarmId'))?.trim() ?? '';
  const id = text ? Number(text) : NaN;
  return Number.isFinite(id) && id !== 0 ? id : null;
}

/** Ends the link; the site farm and the last sync text stay. */
export async function unlinkSiteFarm(): Promise<void> {
  const db = hostDb();
  await db.execute("DELETE FROM settings WHERE key = 'syncSiteFarmId'");
}

export async function lastSiteSync(): Promise<string | null> {
  return settingValue('syncSiteLast');
}

/** Counts of one site sync in each direction. */
export interface SiteSyncResult {
  toSite: { added: number; updated: number };
  toApp: { added: number; updated: number };
}

/**
 * Brings the open farm in step with its copy on the site. Not built yet: it
 * fails with SITE_SYNC_UNAVAILABLE before any request.
 */
export async function siteSync(siteFarmId?: number): Promise<SiteSyncResult> {
  void siteFarmId;
  throw new SiteError('SITE_SYNC_UNAVAILABLE');
}
