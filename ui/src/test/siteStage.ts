// The stage of the site sync's tests: a real devhost for the open farm, the
// site's stand-in with one signed-in account, and the page's storage in memory.
import { gunzipSync, gzipSync } from 'node:zlib';
import { vi } from 'vitest';
import { startSite, type Site } from '../../../tests/site/server.mjs';
import { browserDb, type BrowserDb } from './engine/browserDb';
import type { FarmDb } from '../data/farmDb';
import { hostDb } from '../data/hostDb';
import { migrate } from '../data/migrate';
import { invoke } from '../host/invoke';
import { saveAccount } from '../sync/account';
import { setSiteUrl } from '../sync/siteAddress';
import type { FarmStats } from '../sync/siteReplies';
import { startDevhost, type Devhost } from './devhost';
import { MemoryStorage } from './memoryStorage';

export const PHONE = '0612345678';

export interface SiteStage {
  devhost: Devhost;
  site: Site;
  stop(): Promise<void>;
}

export async function startSiteStage(binary: string): Promise<SiteStage> {
  vi.stubGlobal('localStorage', new MemoryStorage());
  const [devhost, site] = await Promise.all([startDevhost(binary), startSite()]);
  globalThis.__HARVEL_IPC__ = { base: devhost.base, key: devhost.key };
  setSiteUrl(site.base);
  const token = site.addAccount({ name: 'Samir', phone: PHONE, password: 'secret1' });
  await saveAccount({ token, name: 'Samir', phone: PHONE });
  return {
    devhost,
    site,
    async stop() {
      globalThis.__HARVEL_IPC__ = undefined;
      vi.unstubAllGlobals();
      await Promise.all([devhost.stop(), site.stop()]);
    },
  };
}

let farms = 0;

/** A new farm on the host, opened, with `animals` active animals. */
export async function openHostFarm(animals = 0): Promise<FarmDb> {
  const id = await invoke('add_farm', { name: `site ${++farms}` });
  await invoke('open_farm', { id });
  const db = hostDb();
  await migrate(db);
  for (let n = 1; n <= animals; n++) {
    await db.execute("INSERT INTO animals (code, sex, origin, entry_date) VALUES (?, 'F', 'initial', '2024-01-01')", [`S-${String(n).padStart(4, '0')}`]);
  }
  return db;
}

/** The site's copy of a site farm, opened in sql.js; null when it holds none. */
export async function siteCopy(site: Site, id: number): Promise<BrowserDb | null> {
  const data = site.farm(id)?.data;
  return data ? browserDb(new Uint8Array(gunzipSync(data))) : null;
}

/** Stores a database file as a site farm's data, as an upload would. */
export function putSiteCopy(site: Site, id: number, db: BrowserDb): void {
  const farm = site.farm(id)!;
  farm.data = gzipSync(db.exportBytes());
  farm.rev += 1;
}

/** The rows of a table keyed by uid, without the local ids and clock defaults. */
export async function rowsByUid(db: FarmDb, table: string, columns: string): Promise<Record<string, unknown>> {
  const rows = await db.select<Record<string, unknown>>(`SELECT uid, ${columns} FROM ${table} ORDER BY uid`);
  return Object.fromEntries(rows.map(({ uid, ...rest }) => [String(uid), rest]));
}

/** The first column of the first row as a number; 0 when the engine cannot give it. */
function firstNumber(db: BrowserDb, sql: string): number {
  try {
    const value = db.raw.exec(sql)[0]?.values[0]?.[0];
    const n = Number(value ?? 0);
    return Number.isFinite(n) ? n : 0;
  } catch {
    return 0;
  }
}

/** The farm summary an upload carries, counted on a site copy as the host counts it. Years and months are SQLite's, in UTC. */
export function farmStats(db: BrowserDb): FarmStats {
  let name = '';
  try {
    name = String(db.raw.exec("SELECT value FROM settings WHERE key='farmName'")[0]?.values[0]?.[0] ?? '');
  } catch {
    // a copy without settings has no name
  }
  const animals = firstNumber(db, "SELECT COUNT(*) FROM animals WHERE status='active'");
  const ewes = firstNumber(
    db,
    "SELECT COUNT(*) AS e FROM animals WHERE status='active' AND sex='F' AND (birth_date IS NULL OR birth_date <= date('now', '-' || COALESCE((SELECT value FROM settings WHERE key='adultAgeMonths'), '12') || ' months') OR id IN (SELECT ewe_id FROM lambings))",
  );
  const rams = firstNumber(db, "SELECT COUNT(*) FROM animals WHERE status='active' AND sex='M' AND is_breeder = 1");
  return {
    name,
    stats: {
      animals,
      ewes,
      rams,
      lambs: Math.max(0, animals - ewes - rams),
      births: firstNumber(db, "SELECT COUNT(*) FROM lambings WHERE date >= date('now', 'start of year')"),
      sales: firstNumber(db, "SELECT COALESCE(SUM(amount), 0) FROM incomes WHERE date >= date('now', 'start of year')"),
      expenses: firstNumber(db, "SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE date >= date('now', 'start of year')"),
    },
  };
}
