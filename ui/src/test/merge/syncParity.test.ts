// The front end's sync module against the host's: the whole merge corpus and
// random documents go through the devhost's sync_import_bytes and through
// decode + importJson on the same starting farm, and must leave the same dump
// and the same summary. The host is the reference.
import { describe, expect, it } from 'vitest';
import { browserDb } from '../engine/browserDb';
import type { FarmDb } from '../../data/farmDb';
import { hostDb } from '../../data/hostDb';
import { migrate } from '../../data/migrate';
import { invoke } from '../../host/invoke';
import { bridgeToDevhost } from '../bridgeDevhost';
import { devhostBinary } from '../devhost';
import { canonicalDump, corpusCases, statementsOf } from './syncCorpus';
import { gzipBytes } from '../../sync/gzip';
import { decode, encode, exportJson, NOT_SYNC_FILE } from './syncDocument';
import { importJson } from './syncMerge';

const binary = devhostBinary();

type Outcome = { summary: unknown; farm: unknown };

let farms = 0;
async function startingFarm(db: FarmDb, localSql: string): Promise<void> {
  // The host's new farm and the front end's migrated one differ only in their first settings.
  await db.batch([{ sql: 'DELETE FROM settings', params: [] }, ...statementsOf(localSql).map((sql) => ({ sql, params: [] }))]);
}

async function onHost(localSql: string, bytes: Uint8Array, force: boolean): Promise<Outcome> {
  const id = await invoke('add_farm', { name: `parity ${++farms}` });
  await invoke('open_farm', { id });
  const db = hostDb();
  await migrate(db);
  await startingFarm(db, localSql);
  let summary: unknown;
  try {
    summary = await invoke('sync_import_bytes', bytes, force ? { headers: { 'x-force': '1' } } : undefined);
  } catch (error) {
    summary = { error };
  }
  return { summary, farm: await canonicalDump(db, !('error' in (summary as object))) };
}

async function inBrowser(localSql: string, bytes: Uint8Array, force: boolean): Promise<Outcome> {
  const db = await browserDb();
  await migrate(db);
  await startingFarm(db, localSql);
  let summary: unknown;
  try {
    summary = importJson(db.raw, await decode(bytes), force);
  } catch (error) {
    summary = { error: (error as Error).message };
  }
  return { summary, farm: await canonicalDump(db, !('error' in (summary as object))) };
}

/** A small seeded random source (mulberry32). */
function random(seed: number) {
  let a = seed;
  const next = () => {
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return { next, pick: <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)]!, chance: (p: number) => next() < p };
}

const RANDOM_LOCAL = [
  "INSERT INTO settings (key, value, mtime) VALUES ('farmName', 'Ici', 1000), ('syncFarmId', 'f00000000000000000000001', 1000);",
  "INSERT INTO zones (name, uid, mtime) VALUES ('Nord', 'z1', 1000), ('Sud', 'z2', 1000), ('Sud (2)', 'z3', 1000);",
  "INSERT INTO animals (code, ear_tag, sex, origin, entry_date, zone_id, uid, mtime) VALUES ('S-0001', 'T1', 'F', 'initial', '2024-01-01', 1, 'a1', 1000), ('S-0002', 'T2', 'F', 'initial', '2024-01-01', 2, 'a2', 2000), ('S-0003', NULL, 'M', 'initial', '2024-01-01', NULL, 'a3', 3000), ('S-0007', 'T7', 'F', 'initial', '2024-01-01', NULL, 'a7', 1500);",
  "INSERT INTO weights (animal_id, date, kg, uid, mtime) VALUES (1, '2024-02-01', 31.5, 'w1', 1000), (2, '2024-02-01', 28, 'w2', 1000);",
  "INSERT INTO sync_tombstones (tbl, uid, mtime) VALUES ('animals', 'a9', 900);",
].join('\n');

/** A document of another copy of the farm above, drawn from small pools so that uids, codes, tags and names meet. */
function randomDocument(seed: number): Record<string, unknown> {
  const r = random(seed);
  const time = () => r.pick([0, 999, 1000, 1001, 1500, 2000, 2500, 3000, 4000]);
  const zoneUids = ['z1', 'z2', 'z3', 'zx', 'zy'];
  const animalUids = ['a1', 'a2', 'a3', 'a7', 'a9', 'b1', 'b2', 'b3', 'b4'];
  const zones = [...new Set(Array.from({ length: 4 }, () => r.pick(zoneUids)))].map((uid) => [r.pick(['Nord', 'Sud', 'Sud (2)', 'Est', 'nord']), uid, time()]);
  const animals = [...new Set(Array.from({ length: 6 }, () => r.pick(animalUids)))].map((uid) => [
    r.pick(['S-0001', 'S-0002', 'S-0003', 'S-0004', 'S-0007', 'S-0042']),
    r.pick([null, 'T1', 'T2', 'T7', 'T9']),
    r.pick(['F', 'M']),
    'initial',
    '2024-01-01',
    r.pick(['active', 'active', 'sold']),
    r.pick([null, ...zoneUids]),
    r.pick([null, ...animalUids]),
    uid,
    time(),
  ]);
  const weights = Array.from({ length: 3 }, (_, n) => [r.pick(animalUids), '2024-03-01', 20 + n, r.pick(['w1', 'w2', `wn${n}`]), time()]);
  const tombstones = Array.from({ length: r.pick([0, 1, 2]) }, () => [r.pick(['animals', 'zones', 'weights', 'nope']), r.pick([...animalUids, ...zoneUids, 'w1']), time()]);
  return {
    format: 'morva-farm-sync',
    formatVersion: 1,
    schema: 10,
    farmId: r.pick(['f00000000000000000000001', 'f00000000000000000000002']),
    farmName: 'Là-bas',
    animals: animals.length,
    device: 'linux',
    exportedAt: '2025-03-01 10:00',
    settings: [['farmName', 'Là-bas', time()], ['lambAlertsHidden', '1', 5000], ['adultAgeMonths', '10', time()]],
    tombstones,
    tables: {
      zones: { cols: ['name', 'uid', 'mtime'], rows: zones },
      animals: { cols: ['code', 'ear_tag', 'sex', 'origin', 'entry_date', 'status', 'zone_id', 'dam_id', 'uid', 'mtime'], rows: animals },
      weights: { cols: ['animal_id', 'date', 'kg', 'uid', 'mtime'], rows: weights },
    },
  };
}

const gzipText = (text: string) => gzipBytes(new TextEncoder().encode(text));

describe.skipIf(binary.missing)(
  binary.missing ? `sync parity with the host (skipped: ${binary.missing})` : 'sync parity with the host',
  () => {
    bridgeToDevhost(binary.path);

    it.each(corpusCases().map((c) => [c.name, c] as const))('corpus case %s', async (_name, c) => {
      const bytes = await encode(c.document);
      const host = await onHost(c.localSql, bytes, c.force);
      expect(await inBrowser(c.localSql, bytes, c.force)).toEqual(host);
      expect(host.summary).toEqual(c.expectedSummary);
    });

    it.each([1, 2, 3, 4, 5, 6, 7, 8])('random document %i', async (seed) => {
      const bytes = await encode(randomDocument(seed));
      const host = await onHost(RANDOM_LOCAL, bytes, true);
      expect(host.summary).not.toHaveProperty('error');
      expect(await inBrowser(RANDOM_LOCAL, bytes, true)).toEqual(host);
    });

    const plain = JSON.stringify(randomDocument(1));
    it.each([
      ['a byte-order mark before the JSON', null, () => gzipText('\uFEFF' + plain)],
      ['a second gzip member after the first', NOT_SYNC_FILE, async () => {
        const one = await gzipText(plain);
        return new Uint8Array([...one, ...(await gzipText('{}'))]);
      }],
      ['bytes after the gzip member', NOT_SYNC_FILE, async () => new Uint8Array([...(await gzipText(plain)), 0, 0, 0, 0])],
      ['nesting deeper than 32', NOT_SYNC_FILE, () => gzipText(plain.replace('"tombstones":[', '"tombstones":[' + '['.repeat(40) + ']'.repeat(40) + ','))],
      ['plain JSON text', NOT_SYNC_FILE, async () => new TextEncoder().encode(plain)],
      ['a lone surrogate escape', NOT_SYNC_FILE, () => gzipText(plain.replace('Là-bas', '\\ud800'))],
      ['formatVersion 2', 'UPDATE_APP', () => gzipText(plain.replace('"formatVersion":1', '"formatVersion":2'))],
    ])('%s: both engines answer alike', async (_name, error, make) => {
      const bytes = await make();
      const host = await onHost(RANDOM_LOCAL, bytes, true);
      if (error) expect(host.summary).toEqual({ error });
      else expect(host.summary).not.toHaveProperty('error');
      expect(await inBrowser(RANDOM_LOCAL, bytes, true)).toEqual(host);
    });

    it('head texts longer than a farm name are cut alike by both engines', async () => {
      const doc = { ...randomDocument(1), farmName: 'é'.repeat(5000), device: 'd'.repeat(100_000), exportedAt: '2025' + '✓'.repeat(500) };
      const bytes = await encode(doc);
      const host = await onHost(RANDOM_LOCAL, bytes, true);
      expect(host.summary).toMatchObject({ farmName: 'é'.repeat(80), device: 'd'.repeat(80), exportedAt: '2025' + '✓'.repeat(76) });
      expect(await inBrowser(RANDOM_LOCAL, bytes, true)).toEqual(host);
    });

    it('what the front end exports, the host reads as the front end does', async () => {
      const db = await browserDb();
      await migrate(db);
      await startingFarm(db, RANDOM_LOCAL);
      const bytes = await encode(exportJson(db.raw));
      const host = await onHost('', bytes, false);
      expect(await inBrowser('', bytes, false)).toEqual(host);
      expect(host.summary).toMatchObject({ added: 9, device: 'web' });
    });

    it('refuses what is not a sync file before anything is read', async () => {
      await expect(decode(new Uint8Array([1, 2, 3]))).rejects.toThrow(NOT_SYNC_FILE);
    });
  },
);
