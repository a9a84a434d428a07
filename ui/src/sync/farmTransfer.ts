// A farm's database file to and from the site: gzip cut into 3 MiB parts,
// sent and fetched strictly in order. What the site says about the transfer
// (`x-parts`, `x-rev`) is checked, and what is received is capped like a sync
// file (the host inflates it under the same cap).
import { joinBytes } from './gzip';
import { siteApi, siteJson, SiteError } from './siteApi';
import { uploadReply } from './siteReplies';

export const PART_SIZE = 3_145_728;
/** The most a transfer may carry, received or inflated (the sync file cap). */
export const MAX_TRANSFER = 2 ** 30;
export const MAX_PARTS = Math.ceil(MAX_TRANSFER / PART_SIZE);

/** `x-rev`: absent is 0; else a whole number ≥ 0. */
export function readRev(value: string | null): number {
  if (value === null) return 0;
  const rev = /^\d{1,15}$/.test(value.trim()) ? Number(value.trim()) : NaN;
  if (!Number.isSafeInteger(rev)) throw new SiteError('BAD_REV');
  return rev;
}

/** `x-parts`: absent is 1; else a whole number from 1 to MAX_PARTS. */
export function readParts(value: string | null): number {
  if (value === null) return 1;
  const parts = /^\d{1,6}$/.test(value.trim()) ? Number(value.trim()) : NaN;
  if (!(parts >= 1 && parts <= MAX_PARTS)) throw new SiteError('BAD_PARTS');
  return parts;
}

/** The bytes in parts of PART_SIZE, the last possibly shorter; always at least one. */
export function splitParts(bytes: Uint8Array): Uint8Array[] {
  const parts: Uint8Array[] = [];
  for (let at = 0; at < bytes.length; at += PART_SIZE) parts.push(bytes.subarray(at, at + PART_SIZE));
  return parts.length ? parts : [bytes];
}

/** The body, refused with TOO_LARGE once it passes `room` bytes. */
async function readWithin(response: Response, room: number): Promise<Uint8Array> {
  const chunks: Uint8Array[] = [];
  let size = 0;
  try {
    const reader = response.body?.getReader();
    for (;;) {
      const next = reader ? await reader.read() : { done: true as const, value: undefined };
      if (next.done) break;
      size += next.value.length;
      if (size > room) {
        await reader?.cancel();
        throw new SiteError('TOO_LARGE');
      }
      chunks.push(next.value);
    }
  } catch (error) {
    throw error instanceof SiteError ? error : new SiteError('NETWORK');
  }
  return joinBytes(chunks, size);
}

/** A web page where the farm's data should be (a Wi-Fi login page answering 200) is WEB_PAGE. */
function refuseWebPage(response: Response): Response {
  const type = response.headers.get('content-type') ?? '';
  if (/text\/html|application\/xhtml/i.test(type)) {
    void response.body?.cancel().catch(() => undefined);
    throw new SiteError('WEB_PAGE', type);
  }
  return response;
}

const dataPath = (siteFarmId: number, query: string) => `/farms/${siteFarmId}/data?${query}`;

export interface FarmData {
  bytes: Uint8Array | null;
  rev: number;
}

/**
 * The site's database file of the farm, gzipped as the site keeps it (null
 * when it holds none), and the revision read; `cap` bounds the bytes
 * received. The reader inflates it itself (the host, under the same cap).
 * `signal` cancels it.
 */
export async function downloadGzippedFarmData(siteFarmId: number, cap = MAX_TRANSFER, signal?: AbortSignal): Promise<FarmData> {
  const first = refuseWebPage(await siteApi(dataPath(siteFarmId, 'part=0'), { cache: 'no-store', signal }));
  const rev = readRev(first.headers.get('x-rev'));
  if (first.status === 204) return { bytes: null, rev };
  const count = readParts(first.headers.get('x-parts'));
  const bodies = [await readWithin(first, cap)];
  let received = bodies[0]?.length ?? 0;
  for (let k = 1; k < count; k++) {
    const reply = refuseWebPage(await siteApi(dataPath(siteFarmId, `part=${k}`), { cache: 'no-store', signal }));
    const body = await readWithin(reply, cap - received);
    received += body.length;
    bodies.push(body);
  }
  return { bytes: joinBytes(bodies, received), rev };
}

export interface UploadControl {
  /** Cancels the upload; honoured until the last part is on its way. */
  signal?: AbortSignal;
  /** Called as the last part leaves: from then on the site may take the upload whatever happens here. */
  onLastPart?: () => void;
}

/** Uploads the database file, gzipped in one member as the site stores it, with its summary; gives the site's new revision. */
export async function uploadGzippedFarmData(
  siteFarmId: number,
  gzipped: Uint8Array,
  rev: number,
  stats: unknown,
  { signal, onLastPart }: UploadControl = {},
): Promise<number> {
  const parts = splitParts(gzipped);
  const upload = Math.random().toString(36).slice(2) + Date.now().toString(36);
  const headers = {
    'content-type': 'application/octet-stream',
    'x-meta': encodeURIComponent(JSON.stringify(stats)),
    'x-backup': 'before-sync',
  };
  let next: number | string = '';
  for (const [k, part] of parts.entries()) {
    const path = dataPath(siteFarmId, `upload=${upload}&part=${k}&parts=${parts.length}&rev=${rev}`);
    const options: RequestInit = { method: 'PUT', headers, body: part as BodyInit, signal };
    if (k < parts.length - 1) {
      await (await siteApi(path, options)).body?.cancel();
    } else {
      // A cancel now could no longer tell whether the site took the upload: the last part goes through.
      if (signal?.aborted) throw new SiteError('CANCELLED');
      onLastPart?.();
      next = (await siteJson(path, uploadReply, { ...options, signal: undefined })).rev;
    }
  }
  return readRev(String(next));
}
