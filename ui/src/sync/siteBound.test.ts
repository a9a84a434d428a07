// The site sync's ends against a real devhost and the site's stand-in: a farm
// opened in the middle of a sync (download or upload) gets none of it, a silent
// site ends the sync with TIMEOUT within the limit, a cancel leaves both sides
// as they were, and hostile replies (a malformed farm list, a web page, a
// redirect to another server, a damaged copy) end in their own codes.
import { gzipSync } from 'node:zlib';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { hostDb } from '../data/hostDb';
import { migrate } from '../data/migrate';
import { invoke } from '../host/invoke';
import { devhostBinary } from '../test/devhost';
import { farmStats, PHONE, rowsByUid, siteCopy, startSiteStage, type SiteStage } from '../test/siteStage';
import { startSite, type Site } from '../../../tests/site/server.mjs';
import { siteSync } from './siteSync';
import { listSiteFarms, siteLogin } from './siteApi';
import { errorWords } from '../shared/i18n/errorText';
import { translator } from '../shared/i18n/translator';
import { SiteError } from './siteError';

const binary = devhostBinary();

/** The failure's code, or "ok". */
async function outcome(run: Promise<unknown>): Promise<string> {
  try {
    await run;
    return 'ok';
  } catch (error) {
    return error instanceof SiteError ? error.code : String(error instanceof Error ? error.message : error);
  }
}

describe.skipIf(binary.missing)(
  binary.missing ? `site sync ends (skipped: ${binary.missing})` : 'site sync ends',
  () => {
    let stage: SiteStage;
    let other: Site;
    let farms = 0;
    beforeAll(async () => {
      [stage, other] = await Promise.all([startSiteStage(binary.path), startSite()]);
    });
    afterAll(async () => {
      globalThis.__HARVEL_SITE_SILENCE_MS__ = undefined;
      await Promise.all([stage?.stop(), other?.stop()]);
    });
    beforeEach(() => {
      stage.site.knobs = {};
      stage.site.hangUp();
      // Long enough that a loaded machine never reaches it; the cases about silence shorten it.
      globalThis.__HARVEL_SITE_SILENCE_MS__ = 60_000;
    });
    const SHORT_SILENCE_MS = 2_000;

    /** A new farm, opened, with `animals` animals of `sex`; gives its id. */
    async function newFarm(animals: number, sex: 'F' | 'M'): Promise<number> {
      const id = await invoke('add_farm', { name: `bound ${++farms}` });
      await invoke('open_farm', { id });
      const db = hostDb();
      await migrate(db);
      for (let n = 1; n <= animals; n++) {
        await db.execute("INSERT INTO animals (code, sex, origin, entry_date) VALUES (?, ?, 'initial', '2024-01-01')", [
          `S-${String(n).padStart(4, '0')}`,
          sex,
        ]);
      }
      return id;
    }

    /** Everything of the open farm a sync could change. */
    async function openFarmRows() {
      const db = hostDb();
      return {
        animals: await rowsByUid(db, 'animals', 'code, sex'),
        settings: await db.select("SELECT key, value FROM settings WHERE key LIKE 'sync%' ORDER BY key"),
        audit: await db.select('SELECT COUNT(*) AS n FROM audit_log'),
      };
    }

    const siteState = (id: number) => {
      const farm = stage.site.farm(id)!;
      return { rev: farm.rev, data: farm.data?.toString('base64') ?? null };
    };

    /** Farm A linked to a site farm holding A's data, and farm B with other animals; A is open. */
    async function twoFarms() {
      const b = await newFarm(2, 'M');
      const a = await newFarm(3, 'F');
      const siteFarm = stage.site.addFarm(PHONE, 'Atlas');
      await siteSync(siteFarm, { farmId: a });
      return { a, b, siteFarm };
    }

    /** Waits until the stand-in has the request `route` in its log. */
    const reached = (method: string, path: RegExp) =>
      vi.waitFor(() => expect(stage.site.log.some((r) => r.method === method && path.test(r.path))).toBe(true), {
        timeout: 10_000,
      });

    it.each([
      ['during the download', 'GET', 'GET /api/farms/'],
      ['during the upload', 'PUT', 'PUT /api/farms/'],
    ])('a farm opened %s gets nothing of the sync, and the site keeps only the farm of its own', async (_name, method, match) => {
      const { a, b, siteFarm } = await twoFarms();
      await invoke('open_farm', { id: b });
      const bBefore = await openFarmRows();
      await invoke('open_farm', { id: a });
      const aBefore = await openFarmRows();
      const siteBefore = siteState(siteFarm);

      let release!: () => void;
      stage.site.log.length = 0;
      stage.site.knobs = { hold: { match, until: new Promise<void>((resolve) => (release = resolve)) } };
      const run = outcome(siteSync(undefined, { farmId: a }));
      await reached(method, /\/data$/);
      // A path that slipped past the disabled switch: farm B is opened meanwhile.
      await invoke('open_farm', { id: b });
      release();
      expect(await run).toBe('FARM_CHANGED');
      expect(await openFarmRows()).toEqual(bBefore);
      if (method === 'GET') {
        // Refused before the upload: nothing of B reached A's site farm.
        expect(stage.site.log.filter((r) => r.method === 'PUT')).toEqual([]);
        expect(siteState(siteFarm)).toEqual(siteBefore);
      } else {
        // The upload carried A's data only.
        expect(farmStats((await siteCopy(stage.site, siteFarm))!).stats.animals).toBe(3);
      }
      await invoke('open_farm', { id: a });
      const aAfter = await openFarmRows();
      expect(aAfter.animals).toEqual(aBefore.animals);
      expect(aAfter.settings).toEqual(aBefore.settings);
    });

    it.each([
      ['no answer to the download', { silence: 'GET /api/farms/' }],
      ['a download that stops half-way', { stall: 'GET /api/farms/' }],
      ['no answer to the upload', { silence: 'PUT /api/farms/' }],
    ])('%s ends the sync with TIMEOUT, both sides as they were', async (_name, knobs) => {
      const { a, siteFarm } = await twoFarms();
      const before = await openFarmRows();
      const site = siteState(siteFarm);
      stage.site.knobs = knobs;
      globalThis.__HARVEL_SITE_SILENCE_MS__ = SHORT_SILENCE_MS;
      expect(await outcome(siteSync(undefined, { farmId: a }))).toBe('TIMEOUT');
      expect(await openFarmRows()).toEqual(before);
      expect(siteState(siteFarm)).toEqual(site);
    });

    it.each([
      ['sign-in', () => siteLogin(PHONE, 'secret1'), 'POST /api/app/login'],
      ['the farm list', () => listSiteFarms(), 'GET /api/farms'],
    ])('a silent site ends %s with TIMEOUT', async (_name, call, silence) => {
      stage.site.knobs = { silence };
      globalThis.__HARVEL_SITE_SILENCE_MS__ = SHORT_SILENCE_MS;
      expect(await outcome(call())).toBe('TIMEOUT');
    });

    it('a cancel during the download leaves both sides as they were', async () => {
      const { a, siteFarm } = await twoFarms();
      const before = await openFarmRows();
      const site = siteState(siteFarm);
      stage.site.log.length = 0;
      globalThis.__HARVEL_SITE_SILENCE_MS__ = 60_000;
      stage.site.knobs = { silence: 'GET /api/farms/' };
      const cancel = new AbortController();
      const run = outcome(siteSync(undefined, { farmId: a, signal: cancel.signal }));
      await reached('GET', /\/data$/);
      cancel.abort();
      expect(await run).toBe('CANCELLED');
      expect(await openFarmRows()).toEqual(before);
      expect(siteState(siteFarm)).toEqual(site);
    });

    it.each([
      ['an item that is null', [null]],
      ['a name that is an object', [{ id: 1, name: { fr: 'x' } }]],
      ['an id that is text', [{ id: '1', name: 'x' }]],
      ['no list at all', { farms: [] }],
      ['stats that are a number', [{ id: 1, name: 'x', stats: 5 }]],
    ])('a farm list with %s is BAD_REPLY', async (_name, farmList) => {
      stage.site.knobs = { farmList };
      expect(await outcome(listSiteFarms())).toBe('BAD_REPLY');
    });

    it('a farm list with stats of any content is read', async () => {
      stage.site.knobs = { farmList: [{ id: 4, name: null, stats: { animals: 'NaN' } }, { id: 5, name: 'Sud' }] };
      expect(await listSiteFarms()).toEqual([
        { id: 4, name: '', stats: { animals: 'NaN' } },
        { id: 5, name: 'Sud', stats: undefined },
      ]);
    });

    it.each([
      ['the upload', 'PUT /api/farms/'],
      ['the download', 'GET /api/farms/'],
    ])('a redirect of %s to another server is refused, and that server hears nothing', async (_name, match) => {
      const { a, siteFarm } = await twoFarms();
      const before = await openFarmRows();
      const site = siteState(siteFarm);
      other.log.length = 0;
      other.preflights.length = 0;
      stage.site.knobs = { redirect: { match, to: other.base } };
      expect(await outcome(siteSync(undefined, { farmId: a }))).toBe('REDIRECT');
      expect(other.log).toEqual([]);
      expect(other.preflights).toEqual([]);
      expect(await openFarmRows()).toEqual(before);
      expect(siteState(siteFarm)).toEqual(site);
    });

    it('a web page where the farm data should be ends the sync with WEB_PAGE, both sides as they were', async () => {
      const { a, siteFarm } = await twoFarms();
      const before = await openFarmRows();
      const site = siteState(siteFarm);
      stage.site.knobs = { html200: 'GET /api/farms/' };
      expect(await outcome(siteSync(undefined, { farmId: a }))).toBe('WEB_PAGE');
      expect(await openFarmRows()).toEqual(before);
      expect(siteState(siteFarm)).toEqual(site);
    });

    it('a web page answering 200 is WEB_PAGE, its first words kept as details', async () => {
      stage.site.knobs = { html200: 'GET /api/farms' };
      const failure = await listSiteFarms().catch((error: unknown) => error);
      expect(failure).toBeInstanceOf(SiteError);
      expect((failure as SiteError).code).toBe('WEB_PAGE');
      expect(errorWords(failure, translator('fr')).details).toMatch(/^<!DOCTYPE html>/);
    });

    it.each([
      ['bytes that are no gzip', Buffer.from('not a gzip at all')],
      ['a gzip cut short', gzipSync(Buffer.alloc(5000, 7)).subarray(0, 40)],
      ['a gzip of bytes that are no database', gzipSync(Buffer.from('SQLite format 2 and nothing else'.repeat(200)))],
    ])('a site copy of %s reads as damaged, without the engine\'s words, and changes nothing here', async (_name, data) => {
      const { a, siteFarm } = await twoFarms();
      const before = await openFarmRows();
      stage.site.farm(siteFarm)!.data = data;
      const failure = await siteSync(undefined, { farmId: a }).catch((error: unknown) => error);
      expect((failure as SiteError).code).toBe('SITE_COPY_DAMAGED');
      expect((failure as SiteError).details).toBeNull();
      expect(await openFarmRows()).toEqual(before);
    });
  },
);
