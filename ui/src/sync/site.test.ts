// The site client against the site's stand-in on 127.0.0.1: addresses, the
// error codes of `siteApi`, sign-in, farm transfers in parts, and ads.
import { gunzipSync, gzipSync } from 'node:zlib';
import { randomBytes } from 'node:crypto';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startSite, type Site } from '../../../tests/site/server.mjs';
import { MemoryStorage } from '../test/memoryStorage';

// The credential store as the devhost keeps it: in memory.
const store = vi.hoisted(() => ({ token: null as string | null }));
vi.mock('./tokenStore', () => ({
  tokenStore: {
    get: async () => ({ token: store.token, place: 'memory' }),
    set: async (token: string) => {
      store.token = token;
      return 'memory';
    },
    clear: async () => {
      store.token = null;
    },
  },
}));

vi.stubGlobal('localStorage', new MemoryStorage());

import { loadAccount } from './account';
import {
  downloadGzippedFarmData,
  MAX_PARTS,
  PART_SIZE,
  readParts,
  readRev,
  splitParts,
  uploadGzippedFarmData,
} from './farmTransfer';
import { normaliseSite, setSiteUrl, siteUrl } from './siteAddress';
import { fetchAds, listSiteFarms, siteApi, SiteError, siteLogin, siteSignup } from './siteApi';
import { errorWords } from '../shared/i18n/errorText';
import { translator } from '../shared/i18n/translator';

const phone = '0612345678';
let site: Site;

beforeAll(async () => {
  site = await startSite();
});
afterAll(() => site.stop());
beforeEach(() => {
  localStorage.clear();
  store.token = null;
  site.reset();
  setSiteUrl(site.base);
});

async function codeOf(promise: Promise<unknown>): Promise<string> {
  const error: unknown = await promise.then(
    () => null,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(SiteError);
  return (error as SiteError).code;
}

const dataRequests = () => site.log.filter((r) => r.path.endsWith('/data'));

async function signedIn(): Promise<string> {
  const token = site.addAccount({ name: 'Ali', phone, password: 'secret1' });
  await siteLogin(phone, 'secret1');
  return token;
}

describe('site address', () => {
  afterEach(() => {
    vi.unstubAllEnvs();
    vi.resetModules();
  });

  it.each([
    ['192.168.1.10:8080/', 'http://192.168.1.10:8080'],
    ['  site.example.ma//  ', 'https://site.example.ma'],
    ['localhost:3000', 'http://localhost:3000'],
    ['localhost.example.ma', 'http://localhost.example.ma'],
    ['http://10.0.0.2/', 'http://10.0.0.2'],
    ['https://x.ma/app/', 'https://x.ma/app'],
    ['12ab.example', 'https://12ab.example'],
    ['', ''],
    ['   /', ''],
  ])('%j is stored as %j', (typed, stored) => {
    expect(normaliseSite(typed)).toBe(stored);
    setSiteUrl(typed);
    expect(localStorage.getItem('harvel.site')).toBe(stored || null);
    expect(siteUrl()).toBe(stored);
  });

  it('the default address typed exactly, or an empty field, removes the entry', async () => {
    vi.stubEnv('VITE_HARVEL_SITE', 'https://maker.example/');
    vi.resetModules();
    const fresh = await import('./siteAddress');
    fresh.setSiteUrl('maker.example');
    expect(localStorage.getItem('harvel.site')).toBeNull();
    expect(fresh.siteUrl()).toBe('https://maker.example');
    fresh.setSiteUrl('other.example');
    expect(fresh.siteUrl()).toBe('https://other.example');
    fresh.setSiteUrl('');
    expect(fresh.siteUrl()).toBe('https://maker.example');
  });
});

const siteText = (error: unknown, lang: 'ar' | 'fr') => errorWords(error, translator(lang)).text;

describe('siteApi errors', () => {
  it('an empty address fails with NO_SITE before any request', async () => {
    setSiteUrl('');
    expect(await codeOf(siteApi('/farms'))).toBe('NO_SITE');
    expect(site.log).toEqual([]);
  });

  it.each([
    ['a closed connection', { close: 'GET /api/farms' }, 'NETWORK'],
    ['502 with an HTML body', { html502: 'GET /api/farms' }, 'HTTP_502'],
    ['a code the table does not know', { errorCode: { code: 'NEW_RULE', status: 403 } }, 'NEW_RULE'],
    ['an error body without a code', { errorCode: { code: '', status: 418 } }, 'HTTP_418'],
  ] as const)('%s', async (_name, knobs, code) => {
    await signedIn();
    site.knobs = knobs;
    expect(await codeOf(siteApi('/farms'))).toBe(code);
    expect(await loadAccount()).not.toBeNull();
  });

  it.each([
    ['NETWORK', 'ar', 'لا يوجد إنترنت أو الموقع لا يستجيب. أعد المحاولة لاحقا.'],
    ['TOO_MANY_TRIES', 'fr', "Trop d'essais. Patientez 15 minutes et réessayez."],
    ['NEW_RULE', 'fr', 'NEW_RULE'],
  ] as const)('the text of %s in %s', (code, lang, text) => {
    expect(siteText(new SiteError(code), lang)).toBe(text);
  });

  it('no server at the address fails with NETWORK', async () => {
    const closed = await startSite();
    await closed.stop();
    setSiteUrl(closed.base);
    expect(await codeOf(siteApi('/farms', {}, ''))).toBe('NETWORK');
  });

  it('a 204 is a success', async () => {
    await signedIn();
    const farm = site.addFarm(phone, 'F');
    const reply = await siteApi(`/farms/${farm}/data?part=0`);
    expect(reply.status).toBe(204);
  });

  it('a 401 on a request with the token signs out: LOGIN, token and record gone', async () => {
    await signedIn();
    site.knobs = { unauthorizedAt: 1 };
    expect(await codeOf(listSiteFarms())).toBe('LOGIN');
    expect(store.token).toBeNull();
    expect(localStorage.getItem('harvel.account')).toBeNull();
    expect(siteText(new SiteError('LOGIN'), 'fr')).toBe('Reconnectez-vous à votre compte.');
  });

  it("a 401 on sign-in (no token) fails with the site's code and leaves no account", async () => {
    site.addAccount({ phone, password: 'secret1' });
    expect(await codeOf(siteLogin(phone, 'wrong!!'))).toBe('BAD_LOGIN');
    expect(site.log.at(-1)?.authorization).toBeNull();
    expect(await loadAccount()).toBeNull();
    expect(siteText(new SiteError('BAD_LOGIN'), 'ar')).toBe('الهاتف أو كلمة المرور غير صحيحة.');
  });

  it.each([
    [{ name: '', phone, city: '', password: 'secret1' }, 'FIELDS'],
    [{ name: 'A', phone: '06123', city: '', password: 'secret1' }, 'FIELDS'],
    [{ name: 'A', phone, city: '', password: '12345' }, 'PASSWORD'],
  ])('sign-up refused by the site: %j → %s', async (form, code) => {
    expect(await codeOf(siteSignup(form))).toBe(code);
    expect(await loadAccount()).toBeNull();
  });
});

describe('the account', () => {
  it('sign-up saves name and phone in local storage and the token in the store only', async () => {
    const { account } = await siteSignup({ name: 'Samira', phone, city: 'Fès', password: 'secret1' });
    expect(JSON.parse(localStorage.getItem('harvel.account') ?? '')).toEqual({ name: 'Samira', phone });
    expect(store.token).toBe(account.token);
    expect(await loadAccount()).toEqual({ token: account.token, name: 'Samira', phone });
    expect(await codeOf(siteSignup({ name: 'B', phone, city: '', password: 'secret2' }))).toBe('EXISTS');
  });

  it("an earlier installation's token field moves into the store", async () => {
    localStorage.setItem('harvel.account', JSON.stringify({ token: 'old-token', name: 'N', phone }));
    expect(await loadAccount()).toEqual({ token: 'old-token', name: 'N', phone });
    expect(store.token).toBe('old-token');
    expect(JSON.parse(localStorage.getItem('harvel.account') ?? '')).toEqual({ name: 'N', phone });
  });

  it.each([['not json'], ['null'], ['[]']])('an entry %j is no account', async (entry) => {
    store.token = 'kept';
    localStorage.setItem('harvel.account', entry);
    expect(await loadAccount()).toBeNull();
  });
});

describe('parts', () => {
  it.each([
    [0, [0]],
    [PART_SIZE, [PART_SIZE]],
    [PART_SIZE + 1, [PART_SIZE, 1]],
    [2 * PART_SIZE + 5, [PART_SIZE, PART_SIZE, 5]],
  ])('%d bytes are cut into %j', (size, lengths) => {
    expect(splitParts(new Uint8Array(size)).map((p) => p.length)).toEqual(lengths);
  });

  it.each([
    [null, 1],
    ['1', 1],
    [' 3 ', 3],
    [String(MAX_PARTS), MAX_PARTS],
  ])('x-parts %j reads %d', (value, parts) => {
    expect(readParts(value)).toBe(parts);
  });

  it.each([['0'], ['-1'], ['1.5'], ['abc'], [''], ['1e2'], [String(MAX_PARTS + 1)], ['99999999']])(
    'x-parts %j is refused',
    (value) => {
      expect(() => readParts(value)).toThrow(new SiteError('BAD_PARTS'));
    },
  );

  it.each([
    [null, 0],
    ['0', 0],
    ['42', 42],
  ])('x-rev %j reads %d', (value, rev) => {
    expect(readRev(value)).toBe(rev);
  });

  it.each([['-1'], ['2.5'], ['x'], [''], ['1e3'], ['99999999999999999999']])('x-rev %j is refused', (value) => {
    expect(() => readRev(value)).toThrow(new SiteError('BAD_REV'));
  });
});

describe('farm transfers', () => {
  const database = Buffer.from('SQLite format 3\0'.repeat(5000));

  it('a download asks part 0 then the others in order, without cache, and joins the parts whole', async () => {
    await signedIn();
    const farm = site.addFarm(phone, 'F', { data: gzipSync(database), rev: 4 });
    site.knobs = { parts: 3 };
    const { bytes, rev } = await downloadGzippedFarmData(farm);
    expect(rev).toBe(4);
    expect(gunzipSync(bytes ?? Buffer.alloc(0)).equals(database)).toBe(true);
    expect(dataRequests().map((r) => r.query.part)).toEqual(['0', '1', '2']);
  });

  it.each([
    ['no x-parts: one part', { dropHeader: 'x-parts' }, 1, 3],
    ['no x-rev: revision 0', { dropHeader: 'x-rev' }, 1, 0],
  ] as const)('%s', async (_name, knobs, requests, rev) => {
    await signedIn();
    const farm = site.addFarm(phone, 'F', { data: gzipSync(database), rev: 3 });
    site.knobs = knobs;
    const got = await downloadGzippedFarmData(farm);
    expect(got.rev).toBe(rev);
    expect(dataRequests()).toHaveLength(requests);
  });

  it('a 204 gives no bytes and the revision', async () => {
    await signedIn();
    const farm = site.addFarm(phone, 'F', { rev: 2 });
    expect(await downloadGzippedFarmData(farm)).toEqual({ bytes: null, rev: 2 });
  });

  it.each([
    [{ 'x-parts': '0' }, 'BAD_PARTS'],
    [{ 'x-parts': '100000' }, 'BAD_PARTS'],
    [{ 'x-rev': '-3' }, 'BAD_REV'],
    [{ 'x-rev': 'abc' }, 'BAD_REV'],
  ])('headers %j fail with %s before more parts are asked', async (headers, code) => {
    await signedIn();
    const farm = site.addFarm(phone, 'F', { data: gzipSync(database), rev: 1 });
    site.knobs = { headers };
    expect(await codeOf(downloadGzippedFarmData(farm))).toBe(code);
    expect(dataRequests()).toHaveLength(1);
  });

  it('a download received past the cap fails with TOO_LARGE', async () => {
    await signedIn();
    const farm = site.addFarm(phone, 'F', { data: gzipSync(randomBytes(4000)), rev: 1 });
    site.knobs = { parts: 3 };
    expect(await codeOf(downloadGzippedFarmData(farm, 3 * 1000))).toBe('TOO_LARGE');
  });

  it('an upload sends its parts in order under one upload id and gives the new revision', async () => {
    await signedIn();
    const farm = site.addFarm(phone, 'F');
    const bytes = randomBytes(PART_SIZE + 1000);
    const stats = { name: 'Ferme é', stats: { animals: 7, ewes: 4, rams: 1, lambs: 2, births: 0, sales: 0, expenses: 0 } };
    expect(await uploadGzippedFarmData(farm, gzipSync(bytes), 0, stats)).toBe(1);
    const puts = site.log.filter((r) => r.method === 'PUT');
    expect(puts.map((r) => [r.query.part, r.query.parts, r.query.rev, r.backup, r.contentType])).toEqual([
      ['0', '2', '0', 'before-sync', 'application/octet-stream'],
      ['1', '2', '0', 'before-sync', 'application/octet-stream'],
    ]);
    expect(puts[0]?.query.upload).toMatch(/^[0-9a-z]+$/);
    expect(puts[1]?.query.upload).toBe(puts[0]?.query.upload);
    expect(JSON.parse(decodeURIComponent(puts[0]?.meta ?? ''))).toEqual(stats);
    expect(gunzipSync(site.farm(farm)?.data ?? Buffer.alloc(0)).equals(bytes)).toBe(true);
    expect(await listSiteFarms()).toEqual([{ id: farm, name: 'F', stats: stats.stats }]);
  });

  it('a revision that is no longer current fails with CONFLICT and stores nothing', async () => {
    await signedIn();
    const farm = site.addFarm(phone, 'F', { rev: 5 });
    site.knobs = { conflict: 'always' };
    expect(await codeOf(uploadGzippedFarmData(farm, gzipSync(database), 5, {}))).toBe('CONFLICT');
    expect(site.farm(farm)?.data).toBeNull();
  });
});

describe('fetchAds', () => {
  const ads = [{ id: 1, text: 'Promo' }];

  it('signed out: no request and an empty list, the cache untouched', async () => {
    localStorage.setItem('harvel.ads', JSON.stringify(ads));
    expect(await fetchAds('fr')).toEqual([]);
    expect(site.log).toEqual([]);
    expect(localStorage.getItem('harvel.ads')).toBe(JSON.stringify(ads));
  });

  it('signed in: the list of the language, cached; offline the cache, else nothing', async () => {
    await signedIn();
    site.setAds('ar', ads);
    expect(await fetchAds('ar')).toEqual(ads);
    expect(site.log.at(-1)?.query).toEqual({ lang: 'ar' });
    site.knobs = { close: 'GET /api/ads' };
    expect(await fetchAds('ar')).toEqual(ads);
    localStorage.removeItem('harvel.ads');
    expect(await fetchAds('ar')).toEqual([]);
  });
});
