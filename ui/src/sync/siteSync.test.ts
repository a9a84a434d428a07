// The site sync against a real devhost and the site's stand-in: a farm put on
// an empty site farm, the CONFLICT retry rule, the site copy's schema, the
// link settings; and the farm summary on a fixture.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { browserDb } from '../test/engine/browserDb';
import type { FarmDb } from '../data/farmDb';
import { hostDb } from '../data/hostDb';
import { migrate, runMigrations } from '../data/migrate';
import { migrations, SCHEMA_VERSION } from '../data/schema';
import { invoke } from '../host/invoke';
import { devhostBinary } from '../test/devhost';
import { farmStats, openHostFarm, PHONE, putSiteCopy, rowsByUid, siteCopy, startSiteStage, type SiteStage } from '../test/siteStage';
import { SiteError } from './siteApi';
import {
  getSettingValue,
  lastSiteSync,
  linkedSiteFarmId,
  mergeSiteCopy,
  readSiteCopyReply,
  setSettingValue,
  unlinkSiteFarm,
} from './siteLink';
import { gunzipBytes } from './gzip';
import { siteSync } from './siteSync';
import { decode, encode, exportJson } from '../test/merge/syncDocument';

const binary = devhostBinary();
const ANIMAL_COLUMNS = 'code, sex, status, ear_tag';

describe('farmStats', () => {
  it('counts active ewes, rams and lambs, and this year’s births and money', async () => {
    const db = await browserDb();
    await migrate(db);
    const add = (code: string, sex: string, birth: string | null, extra = '') =>
      db.raw.run(
        `INSERT INTO animals (code, sex, origin, entry_date, birth_date${extra ? ', ' + extra.split('=')[0] : ''}) VALUES (?, ?, 'initial', '2020-01-01', ${birth ?? 'NULL'}${extra ? ', ' + extra.split('=')[1] : ''})`,
        [code, sex],
      );
    add('S-0001', 'F', "'2019-05-01'"); // adult ewe
    add('S-0002', 'F', null); // no birth date: counted as a ewe
    add('S-0003', 'F', "date('now')"); // young female lamb
    add('S-0004', 'F', "date('now', '-2 months')"); // young, but has lambed
    add('S-0005', 'M', "'2019-05-01'", 'is_breeder=1'); // ram
    add('S-0006', 'M', "'2019-05-01'"); // male that is not a breeder
    add('S-0007', 'F', "'2019-05-01'", "status='sold'");
    db.raw.run("INSERT INTO lambings (ewe_id, date) VALUES (4, date('now')), (1, '2001-03-01')");
    db.raw.run("INSERT INTO incomes (date, category, amount) VALUES (date('now'), 'sale', 1200.5), ('2001-01-01', 'sale', 99)");
    db.raw.run("INSERT INTO expenses (date, category, amount) VALUES (date('now'), 'feed', 300)");
    db.raw.run("INSERT INTO settings (key, value) VALUES ('farmName', 'Bergerie du Sud') ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    expect(farmStats(db)).toEqual({
      name: 'Bergerie du Sud',
      stats: { animals: 6, ewes: 3, rams: 1, lambs: 2, births: 1, sales: 1200.5, expenses: 300 },
    });
    const empty = await browserDb();
    expect(farmStats(empty)).toEqual({ name: '', stats: { animals: 0, ewes: 0, rams: 0, lambs: 0, births: 0, sales: 0, expenses: 0 } });
  });
});

describe.skipIf(binary.missing)(
  binary.missing ? `site sync (skipped: ${binary.missing})` : 'site sync',
  () => {
    let stage: SiteStage;
    beforeAll(async () => {
      stage = await startSiteStage(binary.path);
    });
    afterAll(() => stage?.stop());
    beforeEach(() => {
      stage.site.knobs = {};
    });
    const uploads = () => stage.site.log.filter((r) => r.method === 'PUT' && r.query.part === '0').length;

    it('puts a farm on an empty site farm: the copy is made, takes the identity and every row, and the farm is linked', async () => {
      const db = await openHostFarm(3);
      const id = stage.site.addFarm(PHONE, 'Bergerie');
      const result = await siteSync(id);
      expect(result.toSite).toMatchObject({ added: 3, updated: 0, deleted: 0, renamed: [] });
      // Back comes only the copy's own audit row of that merge, which counts in no total.
      expect(result.toApp).toMatchObject({ added: 0, updated: 0, deleted: 0, device: 'web' });
      expect(result.farmName).toBe(await getSettingValue('farmName') ?? '');

      const copy = (await siteCopy(stage.site, id))!;
      expect(await rowsByUid(copy, 'animals', ANIMAL_COLUMNS)).toEqual(await rowsByUid(db, 'animals', ANIMAL_COLUMNS));
      expect(await copy.select("SELECT value FROM settings WHERE key = 'syncFarmId'")).toEqual(
        await db.select("SELECT value FROM settings WHERE key = 'syncFarmId'"),
      );
      expect(stage.site.farm(id)).toMatchObject({ rev: 1, meta: { stats: { animals: 3 } } });
      expect(await linkedSiteFarmId()).toBe(id);
      expect(await lastSiteSync()).toMatch(/^\d{4}-\d\d-\d\d \d\d:\d\d$/);

      // A plain sync uses the link, and finds nothing new on either side: the other's sync audit row does not count.
      const again = await siteSync();
      expect([again.toSite, again.toApp].map((s) => [s.added, s.updated, s.deleted])).toEqual([[0, 0, 0], [0, 0, 0]]);
    });

    it.each([
      ['two conflicts, then the third attempt goes through', 2, null],
      ['three conflicts reach the user as CONFLICT', 3, 'CONFLICT'],
    ])('%s', async (_name, conflicts, failure) => {
      const db = await openHostFarm(1);
      const id = stage.site.addFarm(PHONE, 'Disputée');
      stage.site.knobs = { conflict: conflicts };
      const before = uploads();
      const run = siteSync(id);
      if (failure) {
        await expect(run).rejects.toEqual(new SiteError(failure));
        expect(await linkedSiteFarmId()).toBeNull();
        expect(stage.site.farm(id)?.data).toBeNull();
      } else {
        await run;
        expect(await rowsByUid((await siteCopy(stage.site, id))!, 'animals', ANIMAL_COLUMNS)).toEqual(await rowsByUid(db, 'animals', ANIMAL_COLUMNS));
      }
      expect(uploads() - before).toBe(3);
    });

    it('migrates a site copy of an older schema before merging into it', async () => {
      const older = await browserDb();
      expect(await runMigrations(older, migrations.slice(0, SCHEMA_VERSION - 1))).toBe(SCHEMA_VERSION - 1);
      older.raw.run("INSERT INTO animals (code, sex, origin, entry_date) VALUES ('S-0100', 'M', 'initial', '2023-01-01')");
      const id = stage.site.addFarm(PHONE, 'Ancienne');
      putSiteCopy(stage.site, id, older);
      const db = await openHostFarm(1);

      const result = await siteSync(id);
      expect(result.toApp.added).toBeGreaterThanOrEqual(1);
      const copy = (await siteCopy(stage.site, id))!;
      expect(await copy.select('SELECT version FROM schema_version')).toEqual([{ version: SCHEMA_VERSION }]);
      expect(await rowsByUid(db, 'animals', ANIMAL_COLUMNS)).toEqual(await rowsByUid(copy, 'animals', ANIMAL_COLUMNS));
      expect(Object.keys(await rowsByUid(db, 'animals', 'code'))).toHaveLength(2);
    });

    it('refuses a site copy of a newer schema with UPDATE_APP and changes nothing', async () => {
      const newer = await browserDb();
      await migrate(newer);
      newer.raw.run(`UPDATE schema_version SET version = ${SCHEMA_VERSION + 1}`);
      const id = stage.site.addFarm(PHONE, 'Future');
      putSiteCopy(stage.site, id, newer);
      const db = await openHostFarm(1);
      const rev = stage.site.farm(id)!.rev;
      await expect(siteSync(id)).rejects.toThrow('UPDATE_APP');
      expect(stage.site.farm(id)!.rev).toBe(rev);
      expect(await db.select('SELECT COUNT(*) AS n FROM animals')).toEqual([{ n: 1 }]);
      expect(await linkedSiteFarmId()).toBeNull();
    });

    it('merges a site farm of another identity by force, and each side keeps its own', async () => {
      const other = await browserDb();
      await migrate(other);
      other.raw.run("INSERT INTO animals (code, sex, origin, entry_date) VALUES ('S-0500', 'F', 'initial', '2023-01-01')");
      other.raw.run("INSERT INTO settings (key, value) VALUES ('syncFarmId', 'aaaaaaaaaaaaaaaaaaaaaaaa') ON CONFLICT(key) DO UPDATE SET value = excluded.value");
      const id = stage.site.addFarm(PHONE, 'Autre');
      putSiteCopy(stage.site, id, other);
      const db = await openHostFarm(1);
      await siteSync(id);
      expect(await db.select('SELECT COUNT(*) AS n FROM animals')).toEqual([{ n: 2 }]);
      const copy = (await siteCopy(stage.site, id))!;
      expect(await copy.select("SELECT value FROM settings WHERE key = 'syncFarmId'")).toEqual([{ value: 'aaaaaaaaaaaaaaaaaaaaaaaa' }]);
      expect(await getSettingValue('syncFarmId')).not.toBe('aaaaaaaaaaaaaaaaaaaaaaaa');
    });

    it.each([
      ['a new farm takes the site farm\'s name and settings', 0, { farmName: 'Bergerie du Col', targetEwes: '380', lang: 'fr' }],
      ['a farm with records keeps its newer settings', 1, { farmName: 'ضيعة جديدة', targetEwes: '250', lang: 'ar' }],
    ])('%s, on both sides', async (_name, animals, expected) => {
      const site = await browserDb();
      await migrate(site);
      site.raw.run("INSERT INTO animals (code, sex, origin, entry_date) VALUES ('S-0001', 'F', 'initial', '2023-01-01')");
      const siteSettings: [string, string][] = [['farmName', 'Bergerie du Col'], ['targetEwes', '380'], ['lang', 'fr'], ['syncFarmId', 'cccccccccccccccccccccccc']];
      for (const [key, value] of siteSettings) {
        site.raw.run('INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value', [key, value]);
      }
      site.raw.run("UPDATE settings SET mtime = 1000 WHERE key NOT LIKE 'sync%'");
      const id = stage.site.addFarm(PHONE, 'Bergerie du Col');
      putSiteCopy(stage.site, id, site);
      await openHostFarm(animals);
      await setSettingValue('farmName', 'ضيعة جديدة');
      await setSettingValue('targetEwes', '250');
      await setSettingValue('lang', 'ar');

      await siteSync(id);
      const settings = async (db: FarmDb) =>
        Object.fromEntries(
          (await db.select<{ key: string; value: string }>("SELECT key, value FROM settings WHERE key IN ('farmName', 'targetEwes', 'lang')")).map((r) => [r.key, r.value]),
        );
      expect(await settings(hostDb())).toEqual(expected);
      expect(await settings((await siteCopy(stage.site, id))!)).toEqual(expected);
      expect(stage.site.farm(id)!.meta).toMatchObject({ name: expected.farmName });
    });

    it('reads the host\'s merged copy whole, and refuses any reply that is not', async () => {
      await openHostFarm(2);
      const reply = await invoke('sync_merge_site_copy', new Uint8Array(0), { headers: { 'x-site-none': '1' } });
      const whole = readSiteCopyReply(reply);
      expect(whole.toSite).toMatchObject({ added: 2, deleted: 0 });
      expect(whole.stats.stats.animals).toBe(2);
      expect((await browserDb(await gunzipBytes(whole.imageGzip))).raw.exec('SELECT COUNT(*) FROM animals')[0]?.values).toEqual([[2]]);
      expect(await mergeSiteCopy(null)).toMatchObject({ toSite: whole.toSite });

      const line = reply.indexOf(10);
      const head = JSON.parse(new TextDecoder().decode(reply.subarray(0, line))) as Record<string, unknown>;
      const withHead = (changed: unknown) => {
        const text = new TextEncoder().encode(typeof changed === 'string' ? changed : JSON.stringify(changed));
        const out = new Uint8Array(text.length + reply.length - line);
        out.set(text);
        out.set(reply.subarray(line), text.length);
        return out;
      };
      const imageEnd = line + 1 + whole.imageGzip.length;
      const cases: [string, Uint8Array][] = [
        ['no head line', reply.subarray(0, line)],
        ['a head that is not JSON', withHead('{toSite')],
        ['a head without stats', withHead({ ...head, stats: undefined })],
        ['a negative image length', withHead({ ...head, imageGzip: -1 })],
        ['an image length past the end', withHead({ ...head, imageGzip: reply.length })],
        ['a reply cut inside the image', reply.subarray(0, imageEnd - 100)],
        ['a reply cut before the sync file', reply.subarray(0, imageEnd)],
        ['a reply cut inside the sync file header', reply.subarray(0, imageEnd + 5)],
        ['an image that is not gzipped', withHead({ ...head, imageGzip: 0 })],
      ];
      for (const [name, bytes] of cases) {
        let code: unknown = null;
        try {
          readSiteCopyReply(bytes);
        } catch (error) {
          code = error instanceof SiteError ? error.code : error;
        }
        expect([name, code]).toEqual([name, 'HOST_REPLY']);
      }
    });

    describe('the link settings', () => {
      it.each([
        ['7', 7],
        [' 12 ', 12],
        ['0', null],
        ['abc', null],
        ['', null],
        [null, null],
      ])('syncSiteFarmId %j reads as %j', async (stored, expected) => {
        await openHostFarm();
        await setSettingValue('syncSiteFarmId', stored);
        expect(await linkedSiteFarmId()).toBe(expected);
      });

      it('no link and no id given: NOT_LINKED before any request', async () => {
        await openHostFarm();
        const before = stage.site.log.length;
        await expect(siteSync()).rejects.toEqual(new SiteError('NOT_LINKED'));
        expect(stage.site.log.length).toBe(before);
      });

      it('the link never travels in a sync file and stays across imports; unlinking keeps the last sync', async () => {
        await openHostFarm(1);
        await setSettingValue('syncSiteFarmId', '7');
        await setSettingValue('syncSiteLast', '2026-03-02 00:30');
        const doc = await decode(await invoke('sync_export_bytes'));
        expect((doc.settings as unknown[][]).map((s) => s[0])).not.toContain('syncSiteFarmId');
        // A file from a copy linked elsewhere.
        const copy = await browserDb();
        await migrate(copy);
        copy.raw.run("INSERT INTO settings (key, value, mtime) VALUES ('syncSiteFarmId', '9', 99999999999999)");
        copy.raw.run("INSERT INTO settings (key, value) VALUES ('syncFarmId', ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value", [String(doc.farmId)]);
        const file = exportJson(copy.raw);
        file.settings.push(['syncSiteFarmId', '9', 99999999999999]);
        await invoke('sync_import_bytes', await encode(file), { headers: { 'x-force': '1' } });
        expect(await linkedSiteFarmId()).toBe(7);
        await unlinkSiteFarm();
        expect(await linkedSiteFarmId()).toBeNull();
        expect(await lastSiteSync()).toBe('2026-03-02 00:30');
        expect(await hostDb().select("SELECT COUNT(*) AS n FROM settings WHERE key = 'syncSiteFarmId'")).toEqual([{ n: 0 }]);
      });
    });
  },
);
