// The site's web service: one request function with its error codes, and the
// account endpoints (sign-in, sign-up, the account's farms, ads). Every
// failure is a `SiteError` whose message is its code; a 401 on a request that
// carried the token signs the user out.
import { clearAccount, loadAccount, saveAccount, type Account } from './account';
import { siteUrl } from './siteAddress';
import type { TokenPlace } from './tokenStore';

export class SiteError extends Error {
  readonly code: string;
  constructor(code: string) {
    super(code);
    this.name = 'SiteError';
    this.code = code;
  }
}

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
  const bearer = token === undefined ? ((await loadAccount())?.token ?? null) : token;
  const headers = new Headers();
  if (bearer) headers.set('authorization', `Bearer ${bearer}`);
  new Headers(options.headers).forEach((value, name) => headers.set(name, value));
  let response: Response;
  try {
    response = await fetch(`${base}/api${path}`, { ...options, headers });
  } catch {
    throw new SiteError('NETWORK');
  }
  if (response.status === 401 && bearer) {
    await clearAccount().catch((error: unknown) => console.error(error));
    throw new SiteError('LOGIN');
  }
  if (!response.ok) throw new SiteError((await replyCode(response)) ?? `HTTP_${response.status}`);
  return response;
}

export async function siteJson<T>(path: string, options: RequestInit = {}, token?: string | null): Promise<T> {
  return (await (await siteApi(path, options, token)).json()) as T;
}

const jsonPost = (body: unknown): RequestInit => ({
  method: 'POST',
  headers: { 'content-type': 'application/json' },
  body: JSON.stringify(body),
});

export interface SignedIn {
  account: Account;
  /** Where the token is kept. */
  place: TokenPlace;
}

async function signIn(path: string, body: unknown): Promise<SignedIn> {
  const reply = await siteJson<{ token?: unknown; name?: unknown; phone?: unknown }>(path, jsonPost(body), '');
  if (typeof reply?.token !== 'string' || !reply.token) throw new SiteError('HTTP_200');
  const account: Account = { token: reply.token, name: String(reply.name ?? ''), phone: String(reply.phone ?? '') };
  const place = await saveAccount(account);
  return { account, place };
}

export function siteLogin(id: string, password: string): Promise<SignedIn> {
  return signIn('/app/login', { id, password });
}

export interface Signup {
  name: string;
  phone: string;
  city: string;
  password: string;
}

export function siteSignup({ name, phone, city, password }: Signup): Promise<SignedIn> {
  return signIn('/app/signup', { name, phone, city, password });
}

export interface SiteFarm {
  id: number;
  name: string;
  stats?: { animals?: number } & Record<string, unknown>;
}

export async function listSiteFarms(): Promise<SiteFarm[]> {
  const list = await siteJson<unknown>('/farms');
  return Array.isArray(list) ? (list as SiteFarm[]) : [];
}

export async function createSiteFarm(name: string): Promise<number> {
  return (await siteJson<{ id: number }>('/farms', jsonPost({ name }))).id;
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
    const list = await siteJson<unknown>(`/ads?lang=${lang}`);
    if (!Array.isArray(list)) throw new SiteError('HTTP_200');
    localStorage.setItem(ADS_KEY, JSON.stringify(list));
    return list as Ad[];
  } catch {
    return cachedAds();
  }
}
