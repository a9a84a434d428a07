// Generates a large and a stress farm through the repository, writes them as
// farm database files, and times each screen's data load through browserDb
// and through the host bridge (a harvel-devhost with the farm file opened)
// beside a direct replay of the same statements on sql.js.
import { spawn, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { browserDb, toBound, type BrowserDb } from '../../ui/src/test/engine/browserDb';
import { addDays } from '../../ui/src/data/dates';
import type { FarmDb, SqlParam, Stmt } from '../../ui/src/data/farmDb';
import { hostDb } from '../../ui/src/data/hostDb';
import { migrate } from '../../ui/src/data/migrate';
import { FarmRepository, type AnimalInput } from '../../ui/src/data/repository';
import { invoke } from '../../ui/src/host/invoke';
// Loaded with this file: invoke's first call finds it in the module cache, after
// the module runner that loads this file has closed.
import '../../ui/src/host/transport';
import { devhostBinary, startDevhost, type Devhost } from '../../ui/src/test/devhost';
import { END, loads, median, topEwe } from './loads';
import { timePages } from './pages';
import { measureWindow } from './window';
import { farmIndexes } from '../../ui/src/data/schema';
import { measureSiteSync } from './siteSync';

const here = path.dirname(fileURLToPath(import.meta.url));

/** Deterministic generator (mulberry32). */
function random(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

async function generate(ewes: number, seed: number): Promise<BrowserDb> {
  const rnd = random(seed);
  const pick = <T>(list: readonly T[]): T => list[Math.floor(rnd() * list.length)]!;
  const dayIn = (year: number, from = 0, span = 365) => addDays(`${year}-01-01`, from + Math.floor(rnd() * span));
  const db = await browserDb();
  await migrate(db);
  const repo = new FarmRepository(db, { today: () => END });
  const first = 2015;

  const zones = [];
  for (const name of ['Bergerie A', 'Bergerie B', 'Parcours', 'Engraissement']) zones.push(await repo.saveZone({ name }));
  const types = [];
  for (const name of ['Entérotoxémie', 'Clavelée', 'Ivermectine', 'Vitamines']) types.push(await repo.saveTreatmentType({ name }));
  const feed = await repo.saveFeedType({ name: 'Orge', unit: 'kg', initial: { qty: 5000, date: `${first}-01-01`, unit_price: 3 } });
  await repo.setFeedRate({ type_id: feed, qty: 300, period: 'day', since: addDays(END, -20) });
  const rams: number[] = [];
  for (let i = 0; i < Math.max(1, ewes / 40); i++) {
    rams.push(...(await repo.addInitialAnimals({ sex: 'M', is_breeder: true, breed: 'Sardi', birth_date: `${first - 3}-03-01` }, 1, `${first}-01-01`)));
  }
  let flock: number[] = [];
  for (let left = ewes; left > 0; left -= 500) {
    flock.push(
      ...(await repo.addInitialAnimals(
        { sex: 'F', breed: pick(['Sardi', "D'man", 'Timahdite']), birth_date: `${first - 2}-02-01`, zone_id: pick(zones) },
        Math.min(500, left),
        `${first}-01-01`,
      )),
    );
  }

  for (let year = first; year <= 2025; year++) {
    const last = year === 2025;
    const lambs: { id: number; sex: string; born: string }[] = [];
    for (const ewe of flock) {
      if (rnd() > 0.9) continue;
      const born = last ? dayIn(year, 0, 160) : dayIn(year, 0, 240);
      const n = rnd() < 0.55 ? 2 : 1;
      const batch = Array.from({ length: n }, () => ({ sex: rnd() < 0.5 ? 'F' : 'M', alive: rnd() > 0.06, weight: rnd() < 0.9 ? 3 + rnd() * 2 : 0 }));
      await repo.recordBirth({ eweId: ewe, sireId: pick(rams), date: born, lambs: batch });
      const ids = await db.select<{ id: number; sex: string }>('SELECT id, sex FROM animals WHERE dam_id = ? AND birth_date = ?', [ewe, born]);
      lambs.push(...ids.map((l) => ({ id: l.id, sex: l.sex, born })));
    }
    for (const lamb of lambs) {
      for (let k = 1; k <= 3; k++) {
        const date = addDays(lamb.born, 30 * k);
        if (date <= END && rnd() < 0.8) await repo.addWeight(lamb.id, date, 5 + 6 * k + rnd() * 4);
      }
    }
    // Treat the whole flock of the year a few times.
    const herd = [...flock, ...lambs.map((l) => l.id)];
    const perYear = Math.round((80 * ewes) / 1000);
    for (let t = 0; t < perYear; t++) {
      const group = herd.filter(() => rnd() < 190 / herd.length);
      const date = last ? dayIn(year, 0, 160) : dayIn(year);
      await repo.recordTreatment({ typeId: pick(types), animalIds: group.length ? group : [herd[0]!], date, cost: Math.round(rnd() * 500), nextDate: addDays(date, 180) });
    }
    if (!last) {
      const replacements = lambs.filter((l) => l.sex === 'F' && rnd() < 0.25).map((l) => l.id);
      const others = lambs.filter((l) => !replacements.includes(l.id));
      // The year before last keeps a third of its lambs for fattening.
      const sold = others.filter(() => rnd() < (year === 2024 ? 0.6 : 0.92));
      for (let i = 0; i < sold.length; i += 8) {
        const items = sold.slice(i, i + 8).map((l) => ({ id: l.id, price: 900 + Math.round(rnd() * 800) }));
        await repo.sellAnimals({ items, date: dayIn(year, 250, 100), buyer: pick(['Souk', 'Ali', 'Omar']) });
      }
      const kept = new Set(sold);
      for (const l of others.filter((l) => !kept.has(l) && rnd() < 0.15)) await repo.exitAnimal({ id: l.id, status: 'dead', date: dayIn(year, 250, 100) });
      const culled = flock.filter(() => rnd() < 0.15);
      for (const ewe of culled) await repo.exitAnimal({ id: ewe, status: 'culled', date: dayIn(year, 300, 60), price: 1200 });
      flock = [...flock.filter((e) => !culled.includes(e)), ...replacements];
    }
    const expensesPerYear = Math.round((450 * ewes) / 1000);
    for (let e = 0; e < expensesPerYear; e++) {
      await repo.addExpense({ date: last ? dayIn(year, 0, 160) : dayIn(year), category: pick(['feed', 'health', 'water', 'labor', 'equipment', 'transport']), amount: 50 + Math.round(rnd() * 2000) });
    }
    for (let e = 0; e < Math.round((100 * ewes) / 1000); e++) {
      await repo.addIncome({ date: last ? dayIn(year, 0, 160) : dayIn(year), category: pick(['wool', 'milk', 'manure']), amount: 100 + Math.round(rnd() * 500) });
    }
  }
  await editsAndPhotos(db, repo, rnd, ewes);
  return db;
}

const editColumns = 'id, ear_tag, name, sex, breed, birth_date, birth_date_estimated, dam_id, sire_id, purchase_price, birth_weight, notes, is_breeder';

/** A JPEG data URL of about 32 KB of incompressible bytes, as a scaled photo is. */
function photo(rnd: () => number): string {
  const bytes = Buffer.alloc(24 * 1024);
  for (let i = 0; i < bytes.length; i++) bytes[i] = Math.floor(rnd() * 256);
  bytes.set([0xff, 0xd8, 0xff, 0xe0]);
  return `data:image/jpeg;base64,${bytes.toString('base64')}`;
}

/**
 * The farmer's later edits of active animals, up to the design's 100 audit
 * rows per ewe, then a photo for one active animal per ewe (photos last: an
 * edit without its photo would drop it).
 */
async function editsAndPhotos(db: BrowserDb, repo: FarmRepository, rnd: () => number, ewes: number): Promise<void> {
  const active = await db.select<AnimalInput & { id: number }>(`SELECT ${editColumns} FROM animals WHERE status = 'active' ORDER BY id`);
  const [{ n }] = (await db.select<{ n: number }>('SELECT COUNT(*) AS n FROM audit_log')) as [{ n: number }];
  const photos = Math.min(active.length, Math.round(ewes));
  const edits = Math.max(0, Math.round(100 * ewes) - n - photos);
  for (let e = 0; e < edits; e++) {
    const { id, ...animal } = active[(photos + e) % active.length]!;
    await repo.updateAnimal(id, { ...animal, notes: `Contrôle ${e + 1}: ${rnd() < 0.5 ? 'bon état' : 'à surveiller'}` });
  }
  const edited = new Map((await db.select<AnimalInput & { id: number }>(`SELECT ${editColumns} FROM animals WHERE status = 'active' ORDER BY id`)).map((a) => [a.id, a]));
  for (const { id } of active.slice(0, photos)) {
    const { id: _, ...animal } = edited.get(id)!;
    await repo.updateAnimal(id, { ...animal, photo: photo(rnd) });
  }
}

interface Recorded {
  kind: 'select' | 'batch';
  sql: string;
  params: readonly SqlParam[];
  stmts?: readonly Stmt[];
}

/** A FarmDb that notes every statement it passes on. */
function recording(db: FarmDb, log: Recorded[]): FarmDb {
  return {
    execute: (sql, params = []) => {
      log.push({ kind: 'batch', sql, params, stmts: [{ sql, params }] });
      return db.execute(sql, params);
    },
    select: (sql, params = []) => {
      log.push({ kind: 'select', sql, params });
      return db.select(sql, params);
    },
    batch: (stmts) => {
      log.push({ kind: 'batch', sql: '', params: [], stmts });
      return db.batch(stmts);
    },
  };
}

/** SQLite alone: the recorded statements prepared, bound and stepped on the engine. */
function replay(db: BrowserDb, log: readonly Recorded[]): void {
  for (const entry of log) {
    const stmts = entry.kind === 'select' ? [{ sql: entry.sql, params: entry.params }] : entry.stmts!;
    for (const { sql, params } of stmts) {
      const stmt = db.raw.prepare(sql);
      stmt.bind((params ?? []).map(toBound) as (number | string | null)[]);
      while (stmt.step()) stmt.get();
      stmt.free();
    }
  }
}

/**
 * fetch over at most six kept-alive connections, as a browser talks to one
 * host. Node's own fetch opens a connection per concurrent call, more than
 * the devhost's worker threads, and the extra calls then wait for an idle
 * connection to time out: that would time Node's client, not the bridge.
 */
function browserLikeFetch(): typeof fetch {
  const agent = new http.Agent({ keepAlive: true, maxSockets: 6 });
  return (async (input: string | URL | Request, init: RequestInit = {}) => {
    const headers = Object.fromEntries(new Headers(init.headers).entries());
    // Bytes go out as they are: Node reads a Response body at about 100 MB/s,
    // which a web view does not, so a copy through one would time Node.
    const body =
      typeof init.body === 'string'
        ? init.body
        : init.body instanceof Uint8Array
          ? Buffer.from(init.body.buffer, init.body.byteOffset, init.body.byteLength)
          : Buffer.from(await new Response(init.body).arrayBuffer());
    return new Promise<Response>((resolve, reject) => {
      const request = http.request(String(input), { method: init.method ?? 'GET', headers, agent }, (reply) => {
        const chunks: Buffer[] = [];
        reply.on('data', (chunk: Buffer) => chunks.push(chunk));
        reply.on('end', () => {
          const replyHeaders = new Headers();
          for (const [name, value] of Object.entries(reply.headers)) if (typeof value === 'string') replyHeaders.set(name, value);
          const status = reply.statusCode ?? 500;
          // A reply without content (the site's 204) must not be given a body.
          const content = status === 204 || status === 304 ? null : Buffer.concat(chunks);
          resolve(new Response(content, { status, headers: replyHeaders }));
        });
        reply.on('error', reject);
      });
      request.on('error', reject);
      request.end(body);
    });
  }) as typeof fetch;
}

let hostFarmFile: string | null = null;

/** The farm file opened on the devhost as the program opens it, schema step included. */
async function openOnHost(devhost: Devhost, file: string): Promise<FarmDb> {
  globalThis.__HARVEL_IPC__ = { base: devhost.base, key: devhost.key };
  const id = await invoke('add_farm', { name: path.basename(file) });
  const farms = await invoke('list_farms');
  const entry = farms.find((f) => f.id === id);
  if (!entry) throw new Error(`farm ${id} is missing from the host's list`);
  // The entry names a file the host creates on first opening: put the farm there first.
  hostFarmFile = path.join(devhost.dataDir, entry.file);
  copyFileSync(file, hostFarmFile);
  await invoke('open_farm', { id });
  const db = hostDb();
  await migrate(db);
  return db;
}

const ratio = (a: number, b: number) => (a / b).toFixed(2);

/**
 * bench/farm/native_replay on the host's farm file: each recorded load is
 * replayed on native SQLite and through the bridge's own code in-process,
 * one answer line "native ms, host side ms" per load sent.
 */
interface NativeReplay {
  run(log: readonly Recorded[]): Promise<[number, number]>;
  stop(): void;
}

/** The build folder of the native programs: $HARVEL_BUILD, or build/ as `scripts/build` makes it. */
const buildDir = process.env.HARVEL_BUILD ? path.resolve(process.env.HARVEL_BUILD) : path.join(here, '../../build');

function nativeBinary(): string | null {
  const file = path.join(buildDir, 'bench/farm/native_replay');
  return existsSync(file) ? file : null;
}

/** A recorded load as native_replay reads it. */
const replayEntries = (log: readonly Recorded[]) =>
  log.map((e) => ({ kind: e.kind, stmts: e.kind === 'select' ? [{ sql: e.sql, params: e.params }] : e.stmts }));

function startNative(binary: string, farmFile: string): NativeReplay {
  const child = spawn(binary, [farmFile], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout! })[Symbol.asyncIterator]();
  return {
    async run(log) {
      child.stdin!.write(`${JSON.stringify(replayEntries(log))}\n`);
      const line = await lines.next();
      if (line.done) throw new Error('native_replay ended');
      const [native, host] = line.value.split(' ').map(Number) as [number, number];
      return [native, host];
    },
    stop: () => child.stdin!.end(),
  };
}

/** Prints each load's medians; gives those through the host bridge by load name. */
async function measure(
  db: BrowserDb,
  host: FarmDb | null,
  native: NativeReplay | null,
  rounds: number,
  nativeTimes: Map<string, number>,
): Promise<Map<string, number>> {
  const hostTimes = new Map<string, number>();
  const repo = new FarmRepository(db, { today: () => END });
  const hostRepo = host && new FarmRepository(host, { today: () => END });
  // sql.js is browserDb's own engine; native SQLite is the limit of the host path.
  const columns = ['browserDb ms', 'sql.js ms', 'host ms', 'host side ms', 'native ms', 'browserDb/sql.js', 'host side/native', 'host/native'];
  console.log(`  ${'load'.padEnd(20)} ${columns.map((c) => c.padStart(c.length > 10 ? 17 : 13)).join('')}`);
  for (const [name, load] of loads) {
    await load(repo); // warm up; books any feed due
    if (hostRepo) await load(hostRepo);
    const log: Recorded[] = [];
    await load(new FarmRepository(recording(db, log), { today: () => END }));
    if (native) await native.run(log);
    const viaDb: number[] = [];
    const viaHost: number[] = [];
    const direct: number[] = [];
    const nativeMs: number[] = [];
    const hostSide: number[] = [];
    for (let i = 0; i < rounds; i++) {
      let t = performance.now();
      await load(repo);
      viaDb.push(performance.now() - t);
      if (hostRepo) {
        t = performance.now();
        await load(hostRepo);
        viaHost.push(performance.now() - t);
      }
      t = performance.now();
      replay(db, log);
      direct.push(performance.now() - t);
      if (native) {
        const [n, h] = await native.run(log);
        nativeMs.push(n);
        hostSide.push(h);
      }
    }
    const a = median(viaDb);
    const b = median(direct);
    const h = hostRepo ? median(viaHost) : NaN;
    hostTimes.set(name, h);
    const n = native ? median(nativeMs) : NaN;
    nativeTimes.set(name, n);
    const hs = native ? median(hostSide) : NaN;
    const cell = (v: number) => (Number.isNaN(v) ? '-' : v.toFixed(1)).padStart(13);
    const rate = (x: number, y: number) => (Number.isNaN(x) || Number.isNaN(y) ? '-' : ratio(x, y)).padStart(17);
    const cells = [cell(a), cell(b), cell(h), cell(hs), cell(n)];
    const ratios = [rate(a, b), rate(hs, n), rate(h, n)];
    console.log(`  ${name.padEnd(20)} ${[...cells, ...ratios].join('')}  (${log.length} statements)`);
  }
  return hostTimes;
}

/** The flock pages timed in Chromium against the devhost, beside the load each makes through the host. */
async function measurePages(
  db: BrowserDb,
  host: FarmDb,
  devhost: Devhost,
  hostTimes: Map<string, number>,
  rounds: number,
): Promise<void> {
  // Past the first-run form, as a farm in use is.
  await new FarmRepository(host).saveSettings({ setupDone: true, farmName: 'Grande ferme' });
  const repo = new FarmRepository(db, { today: () => END });
  const { zones, none } = await repo.listZones();
  const counts = {
    animals: Number(db.raw.exec('SELECT COUNT(*) FROM animals')[0]!.values[0]![0]),
    zones: zones.length + (none.total > 0 ? 1 : 0),
    eweCode: (await topEwe(repo)).code,
  };
  const timings = await timePages(devhost.base, counts, rounds);
  if (typeof timings === 'string') {
    console.log(`  pages not timed: ${timings}`);
    return;
  }
  const head = ['page ms', 'goal ms', 'its load, host ms'];
  console.log(`  ${'page in Chromium, click to rendered'.padEnd(36)}${head.map((c) => c.padStart(18)).join('')}`);
  timings.forEach(({ name, load, ms }) => {
    const h = hostTimes.get(load);
    // The feed and sales pages window their long lists; every other page is held to what it took before.
    const goal = name.startsWith('feed') || name.startsWith('sales') ? 300 : 400;
    const cells = [ms.toFixed(0), `${ms <= goal ? '' : 'over '}${goal}`, h === undefined || Number.isNaN(h) ? '-' : h.toFixed(0)];
    console.log(`  ${name.padEnd(36)}${cells.map((c) => c.padStart(18)).join('')}  (${load})`);
  });
}

/**
 * Each load's statements on native SQLite on the farm as the program has it
 * and on a copy without the indexes we add beyond the farm's own schema
 * (`farmIndexes`). The loads are written beside the farm file, so that
 * `native_replay --bare-schema <farm file> <loads file>` runs the same alone.
 */
async function measureBareSchema(db: BrowserDb, file: string): Promise<void> {
  const binary = nativeBinary();
  if (!binary) return; // said already with the native column
  const recorded = [];
  for (const [name, load] of loads) {
    const log: Recorded[] = [];
    await load(new FarmRepository(recording(db, log), { today: () => END }));
    recorded.push({ name, log: replayEntries(log) });
  }
  const ours = farmIndexes.map((sql) => /INDEX IF NOT EXISTS (\w+)/.exec(sql)![1]!);
  const loadsFile = file.replace(/\.farm$/, '.loads.json');
  writeFileSync(loadsFile, JSON.stringify({ ours, loads: recorded }));
  const child = spawn(binary, ['--bare-schema', file, loadsFile], { stdio: ['ignore', 'pipe', 'inherit'] });
  for await (const line of createInterface({ input: child.stdout! })) console.log(`  ${line}`);
}

/** The backup, restore and sync benchmarks of build/bench on the same farm file. */
function farmFileBenches(file: string, syncOnly = false): void {
  for (const [what, binary] of [
    ['backup and restore', 'backup/bench_backup'],
    ['sync export and import', 'sync/sync_bench'],
  ] as const) {
    if (syncOnly && binary !== 'sync/sync_bench') continue;
    const program = path.join(buildDir, 'bench', binary);
    if (!existsSync(program)) {
      console.log(`  ${what} not timed: build/bench/${binary} is not built (run scripts/build first)`);
      continue;
    }
    const done = spawnSync(program, [file], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });
    console.log(done.stdout.trimEnd().replace(/^/gm, '  '));
  }
}

function census(db: BrowserDb): string {
  const n = (sql: string) => Number(db.raw.exec(sql)[0]!.values[0]![0]);
  return [
    `animals ${n('SELECT COUNT(*) FROM animals')} (active ${n("SELECT COUNT(*) FROM animals WHERE status = 'active'")})`,
    `lambings ${n('SELECT COUNT(*) FROM lambings')}`,
    `weights ${n('SELECT COUNT(*) FROM weights')}`,
    `treatments ${n('SELECT COUNT(*) FROM treatments')} with ${n('SELECT COUNT(*) FROM treatment_animals')} links`,
    `sales ${n('SELECT COUNT(*) FROM sales')}, incomes ${n('SELECT COUNT(*) FROM incomes')}`,
    `expenses ${n('SELECT COUNT(*) FROM expenses')}`,
    `audit rows ${n('SELECT COUNT(*) FROM audit_log')}`,
    `photos ${n('SELECT COUNT(*) FROM animals WHERE photo IS NOT NULL')}`,
  ].join(', ');
}

export async function main(args: string[]): Promise<void> {
  const which = args[0] ?? 'large';
  const seed = Number(args[1] ?? 1);
  const out = path.join(here, 'out');
  mkdirSync(out, { recursive: true });
  // A third argument scales the flock, for a quick trial run.
  const scale = Number(args[2] ?? 1);
  // "fresh" as a fourth argument makes a new farm even when a matching one exists.
  const fresh = args[3] === 'fresh';
  // "sync" as a fourth argument: the sync figures alone (the site sync and the sync benchmark).
  const syncOnly = args[3] === 'sync';
  const farms: [string, number][] = [['large', 1000 * scale], ['stress', 3000 * scale]];
  const binary = devhostBinary();
  if (binary.missing) console.log(`host bridge not timed: ${binary.missing}`);
  const devhost = binary.missing ? null : await startDevhost(binary.path);
  if (devhost) globalThis.fetch = browserLikeFetch();
  try {
    for (const [name, ewes] of farms.filter(([n]) => which === 'all' || which === n)) {
      const file = path.join(out, `${name}.farm`);
      // The farm's seed and scale are noted beside it, so a later run may reuse it.
      const noteFile = path.join(out, `${name}.json`);
      const note = JSON.stringify({ seed, scale });
      let db: BrowserDb;
      if (!fresh && existsSync(file) && existsSync(noteFile) && readFileSync(noteFile, 'utf8').trim() === note) {
        db = await browserDb(readFileSync(file));
        // As the program's opening does: indexes added since the file was made.
        await migrate(db);
        // The backup and sync benchmarks read the file: it carries them too.
        writeFileSync(file, db.exportBytes());
        console.log(`${name} farm (seed ${seed}, scale ${scale}) reused: ${file}`);
      } else {
        const started = performance.now();
        db = await generate(ewes, seed);
        rmSync(noteFile, { force: true });
        writeFileSync(file, db.exportBytes());
        writeFileSync(noteFile, `${note}\n`);
        console.log(`${name} farm (seed ${seed}) generated in ${((performance.now() - started) / 1000).toFixed(0)} s: ${file}`);
      }
      console.log(`  ${census(db)}`);
      const host = devhost && (await openOnHost(devhost, file));
      if (syncOnly) {
        if (host) await measureSiteSync();
        farmFileBenches(file, true);
        continue;
      }
      const nativeFile = nativeBinary();
      if (!nativeFile) console.log('native replay not timed: build/bench/farm/native_replay is not built (run scripts/build first)');
      // The host's own copy of the farm: the same file the bridge reads.
      const native = nativeFile && devhost ? startNative(nativeFile, hostFarmFile!) : nativeFile ? startNative(nativeFile, file) : null;
      let hostTimes = new Map<string, number>();
      const nativeTimes = new Map<string, number>();
      try {
        hostTimes = await measure(db, host, native, 7, nativeTimes);
      } finally {
        native?.stop();
      }
      await measureWindow(file, loads.map(([n]) => n), nativeTimes, hostTimes, 7);
      if (devhost && host) await measurePages(db, host, devhost, hostTimes, 5);
      if (host) await measureSiteSync();
      await measureBareSchema(db, file);
      farmFileBenches(file);
    }
  } finally {
    await devhost?.stop();
  }
}
