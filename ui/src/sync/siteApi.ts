// The site's web service: one request function with its error codes, and the
// account endpoints (sign-in, sign-up, the account's farms, ads). Every
// failure is a `SiteError` whose message is its code; a 401 on a request that
// carried the token signs the user out.
//
// Every request has an end: it fails with NETWORK when it cannot be sent,
// with TIMEOUT once the site has sent nothing for the silence limit after it
// was sent (judged on each byte received, not on the total time: the site may
// have taken it, so this is no "no internet"), with CANCELLED when the caller's signal aborts it, and with
// REDIRECT when the site answers with a redirect (the request, body and all,
// is never sent on to another address).
import type * as v from 'valibot';
import { clearAccount, loadAccount, saveAccount, type Account } from './account';
import { siteUrl } from './siteAddress';
import { SiteError } from './siteError';
import { adList, fitted, newFarmReply, signInReply, siteFarmList } from './siteReplies';
import type { TokenPlace } from './tokenStore';

/** How long the site may stay silent before a request counts as unanswered. */
export const SILENCE_LIMIT_MS = 30_000;
/**
 * fetch tells nothing of a body's upload, so a request with a body may stay
 * silent longer by the time the slowest line still worth waiting for (16 kB/s)
 * takes to send it.
 */
const SLOWEST_UPLOAD_BYTES_PER_MS = 16;

declare global {
  /** A shorter silence limit, for tests that cannot wait half a minute. */
  var __HARVEL_SITE_SILENCE_MS__: number | undefined;
}

export function silenceLimit(): number {
  const set = globalThis.__HARVEL_SITE_SILENCE_MS__;
  return typeof set === 'number' && set > 0 ? set : SILENCE_LIMIT_MS;
}

function bodySize(body: RequestInit['body']): number {
  if (body instanceof Uint8Array || body instanceof ArrayBuffer) return body.byteLength;
  if (typeof body === 'string') return body.length;
  return 0;
}

/**
 * Ends a request when the site goes silent or the caller cancels: `restart`
 * after each sign of life, `stop` once the reply is read.
 */
function watchdog(caller: AbortSignal | null | undefined) {
  const controller = new AbortController();
  let why: SiteError | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const end = (error: SiteError) => {
    why ??= error;
    controller.abort(error);
  };
  const onCancel = () => end(new SiteError('CANCELLED'));
  caller?.addEventListener('abort', onCancel, { once: true });
  return {
    signal: controller.signal,
    restart(ms = silenceLimit()) {
      clearTimeout(timer);
      timer = setTimeout(() => end(new SiteError('TIMEOUT')), ms);
    },
    stop() {
      clearTimeout(timer);
      caller?.removeEventListener('abort', onCancel);
    },
    /** The error a failed request or body read stands for. */
    failure(error: unknown): SiteError {
      this.stop();
      return error instanceof SiteError ? error : (why ?? new SiteError('NETWORK'));
    },
  };
}

/** The response with its body read under the watchdog: each chunk restarts it, the end stops it. */
function watched(response: Response, dog: ReturnType<typeof watchdog>): Response {
  // A reply that may carry no body (WebKit still gives 204 an empty stream) is done.
  if (!response.body || [204, 205, 304].includes(response.status)) {
    dog.stop();
    return response;
  }
  const reader = response.body.getReader();
  const body = new ReadableStream<Uint8Array>({
    async pull(out) {
      try {
        const next = await reader.read();
        if (next.done) {
          dog.stop();
          out.close();
        } else {
          dog.restart();
          out.enqueue(next.value);
        }
      } catch (error) {
        out.error(dog.failure(error));
      }
    },
    cancel(reason) {
      dog.stop();
      return reader.cancel(reason);
    },
  });
  return new Response(body, { status: response.status, statusText: response.statusText, headers: response.headers });
}

export { SiteError };

/** The error code a refused reply names, if any. */
async function replyCode(response: Response): Promise<string | null> {
  try {
    const body: unknown = await response.json();
    if (body === null || typeof body !== 'object' || !('error' in body)) return null;
    const code = (body as { error: unknown }).error;
    return typeof code === 'string' && code ? code : typeof code === 'number' ? String(code) : null;
  } catch {
    return null;
  }
}

/**
 * Sends `path` (after "/api") to the site. `token` defaults to the account's;
 * an empty token sends no authorization. Headers of `options` win over it.
 */
export async function siteApi(path: string, options: RequestInit = {}, token?: string | null): Promise<Response> {
  const base = siteUrl();
  if (!base) throw new SiteError('NO_SITE');
  if (options.signal?.aborted) throw new SiteError('CANCELLED');
  const bearer = token === undefined ? ((await loadAccount())?.token ?? null) : token;
  const headers = new Headers();
  if (bearer) headers.set('authorization', `Bearer ${bearer}`);
  new Headers(options.headers).forEach((value, name) => headers.set(name, value));
  const dog = watchdog(options.signal);
  dog.restart(silenceLimit() + bodySize(options.body) / SLOWEST_UPLOAD_BYTES_PER_MS);
  let response: Response;
  try {
    response = await fetch(`${base}/api${path}`, { ...options, headers, signal: dog.signal, redirect: 'manual' });
  } catch (error) {
    throw dog.failure(error);
  }
  // A browser shows a redirect it did not follow as an opaque reply; a plain fetch as the 3xx itself.
  if (response.type === 'opaqueredirect' || (response.status >= 300 && response.status < 400)) {
    dog.stop();
    await response.body?.cancel().catch(() => undefined);
    throw new SiteError('REDIRECT', response.status ? `HTTP ${response.status}` : null);
  }
  dog.restart();
  response = watched(response, dog);
  if (response.status === 401 && bearer) {
    await response.body?.cancel().catch(() => undefined);
    await clearAccount().catch((error: unknown) => console.error(error));
    throw new SiteError('LOGIN');
  }
  if (!response.ok) throw new SiteError((await replyCode(response)) ?? `HTTP_${response.status}`);
  return response;
}

/** The whole body as text; a failed read is the watchdog's error (TIMEOUT or CANCELLED), else NETWORK. */
async function bodyText(response: Response): Promise<string> {
  const reader = response.body?.getReader();
  if (!reader) return '';
  const decoder = new TextDecoder();
  let text = '';
  for (;;) {
    let next: ReadableStreamReadResult<Uint8Array>;
    try {
      next = await reader.read();
    } catch (error) {
      throw error instanceof SiteError ? error : new SiteError('NETWORK');
    }
    if (next.done) return text + decoder.decode();
    text += decoder.decode(next.value, { stream: true });
  }
}

/** The first characters of a reply, for the details line. */
function excerpt(text: string): string {
  const flat = text.replace(/\s+/g, ' ').trim();
  return flat.length > 120 ? `${flat.slice(0, 120)}…` : flat;
}

/**
 * The reply read as JSON and checked against `schema`. A web page instead of
 * JSON (a Wi-Fi login page answering 200) is WEB_PAGE; JSON of another shape is BAD_REPLY.
 */
export async function siteJson<S extends v.GenericSchema>(
  path: string,
  schema: S,
  options: RequestInit = {},
  token?: string | null,
): Promise<v.InferOutput<S>> {
  const response = await siteApi(path, options, token);
  const text = await bodyText(response);
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    const page = /^\s*</.test(text) || (response.headers.get('content-type') ?? '').includes('html');
    throw new SiteError(page ? 'WEB_PAGE' : 'BAD_REPLY', excerpt(text) || null);
  }
  return fitted(schema, value);
}

const jsonPost = (body: unknown, signal?: AbortSignal): RequestInit => ({
  method: 'POST',
  headers: { 'content-type': 'application/json' },
  body: JSON.stringify(body),
  signal,
});

export interface SignedIn {
  account: Account;
  /** Where the token is kept. */
  place: TokenPlace;
}

async function signIn(path: string, body: unknown, signal?: AbortSignal): Promise<SignedIn> {
  const reply = await siteJson(path, signInReply, jsonPost(body, signal), '');
  const account: Account = { token: reply.token, name: String(reply.name ?? ''), phone: String(reply.phone ?? '') };
  const place = await saveAccount(account);
  return { account, place };
}

export function siteLogin(id: string, password: string, signal?: AbortSignal): Promise<SignedIn> {
  return signIn('/app/login', { id, password }, signal);
}

export interface Signup {
  name: string;
  phone: string;
  city: string;
  password: string;
}

export function siteSignup({ name, phone, city, password }: Signup, signal?: AbortSignal): Promise<SignedIn> {
  return signIn('/app/signup', { name, phone, city, password }, signal);
}

export interface SiteFarm {
  id: number;
  name: string;
  /** The summary last uploaded with it; `animals` may be anything the site kept. */
  stats?: Record<string, unknown> | null;
}

export async function listSiteFarms(signal?: AbortSignal): Promise<SiteFarm[]> {
  const list = await siteJson('/farms', siteFarmList, { signal });
  return list.map((farm) => ({ id: farm.id, name: farm.name ?? '', stats: farm.stats }));
}

/** The head count of a site farm as shown: 0 when the site keeps none, "—" when it is not a number. */
export function siteFarmAnimals(farm: SiteFarm): string {
  const animals = farm.stats?.animals;
  if (animals === undefined || animals === null) return '0';
  return typeof animals === 'number' && Number.isFinite(animals) ? String(animals) : '—';
}

export async function createSiteFarm(name: string, signal?: AbortSignal): Promise<number> {
  return (await siteJson('/farms', newFarmReply, jsonPost({ name }, signal))).id;
}

export interface Ad {
  id: unknown;
  image?: unknown;
  text?: unknown;
  link?: unknown;
  btn?: unknown;
}

const ADS_KEY = 'harvel.ads';

function cachedAds(): Ad[] {
  try {
    const list: unknown = JSON.parse(localStorage.getItem(ADS_KEY) ?? '[]');
    return Array.isArray(list) ? (list as Ad[]) : [];
  } catch {
    return [];
  }
}

/** The site's ads in the language; never fails: the cached list, or none, stands in. */
export async function fetchAds(lang: 'ar' | 'fr'): Promise<Ad[]> {
  try {
    if (!(await loadAccount())) return [];
    const list = (await siteJson(`/ads?lang=${lang}`, adList)) as unknown as Ad[];
    localStorage.setItem(ADS_KEY, JSON.stringify(list));
    return list;
  } catch {
    return cachedAds();
  }
}
