// The site sync: the site keeps a whole database file per site farm, so both
// sides are merged here. It downloads the site's copy, has the host inflate it
// and merge this farm's document into it (on native SQLite, with the host's
// merge), uploads it as the host gzipped it, with the revision it read (again
// from a fresh download on CONFLICT, at most three attempts), then lets the
// host merge the copy's document into this farm: only the rows this farm did
// not already hold as they are, so a routine sync carries what changed.
//
// The upload comes before the local merge: a failure after it leaves the site
// merged and this farm as it was, and the next site sync merges again.
import { failureMessage } from '../data/failure';
import type { SyncSummary } from '../host/invoke';
import { damagedDatabase, isCode } from '../shared/i18n/errorText';
import { localMinute } from './exportName';
import { downloadGzippedFarmData, MAX_TRANSFER, uploadGzippedFarmData } from './farmTransfer';
import { SiteError } from './siteApi';
import { importLocalBytes, linkedSiteFarmId, mergeSiteCopy, writeSiteLink } from './siteLink';

export interface SiteSyncResult {
  /** The merge of this farm into the site's copy. */
  toSite: SyncSummary;
  /** The merge of the site's copy into this farm. */
  toApp: SyncSummary;
  /** The site copy's farm name. */
  farmName: string;
}

export const SITE_SYNC_ATTEMPTS = 3;

/** What binds a site sync to its farm and lets it be cancelled. */
export interface SiteSyncControl {
  /**
   * The farm the sync started on: every host command that writes into the open
   * farm carries it, so none lands in another farm opened meanwhile.
   */
  farmId?: number;
  /** Cancels the sync while it can still leave both sides as they were. */
  signal?: AbortSignal;
  /** False from the moment the last part of an upload leaves (the site may have taken it); true again on a retry. */
  cancellable?: (can: boolean) => void;
}

/**
 * A host failure during the site sync in the site's terms: a code stays
 * itself, and a downloaded copy the host cannot read as a database is the
 * site's damaged copy (the host's words as details). Anything else (a full
 * disk...) stays as the host said it.
 */
function hostFailure(error: unknown, siteCopy: boolean): unknown {
  if (error instanceof SiteError) return error;
  const message = failureMessage(error);
  if (isCode(message)) return new SiteError(message);
  if (siteCopy && damagedDatabase(message)) return new SiteError('SITE_COPY_DAMAGED', message);
  return error;
}

/** One attempt; null when the upload met another device's (CONFLICT) and the caller may try again. */
async function attempt(siteFarmId: number, retry: boolean, control: SiteSyncControl): Promise<SiteSyncResult | null> {
  const { farmId, signal } = control;
  control.cancellable?.(true);
  // The host inflates the site's file (under the same cap) and gzips the merged copy back.
  const { bytes, rev } = await downloadGzippedFarmData(siteFarmId, MAX_TRANSFER, signal);
  const copy = await mergeSiteCopy(bytes, farmId).catch((error: unknown) => {
    throw hostFailure(error, bytes !== null);
  });
  try {
    await uploadGzippedFarmData(siteFarmId, copy.imageGzip, rev, copy.stats, {
      signal,
      onLastPart: () => control.cancellable?.(false),
    });
  } catch (failure) {
    if (retry && failure instanceof SiteError && failure.code === 'CONFLICT') return null;
    throw failure;
  }
  const toApp = await importLocalBytes(copy.syncBytes, true, farmId).catch((error: unknown) => {
    throw hostFailure(error, false);
  });
  return { toSite: copy.toSite, toApp, farmName: copy.stats.name };
}

/**
 * Brings the open farm and its site farm (`siteFarmId`, else the linked one)
 * in step and links them. Fails with NOT_LINKED when there is neither, with
 * CANCELLED when cancelled in time, with FARM_CHANGED when another farm is
 * open by the time it writes, and otherwise with the first failure's error unchanged.
 */
export async function siteSync(siteFarmId?: number, control: SiteSyncControl = {}): Promise<SiteSyncResult> {
  const id = siteFarmId ?? (await linkedSiteFarmId());
  if (id == null) throw new SiteError('NOT_LINKED');
  for (let n = 1; n <= SITE_SYNC_ATTEMPTS; n++) {
    if (control.signal?.aborted) throw new SiteError('CANCELLED');
    const result = await attempt(id, n < SITE_SYNC_ATTEMPTS, control);
    if (!result) continue;
    await writeSiteLink(id, localMinute(new Date()), control.farmId);
    return result;
  }
  throw new SiteError('CONFLICT');
}
