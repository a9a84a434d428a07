// Times each screen's data load inside the real window: the automation build
// under Xvfb, driven by WebKitWebDriver, with the farm file opened from the
// picker as the user opens it. The loads run in the page on hostDb, so every
// call goes through the page's invoke and the window's harvel:// scheme, and
// each is timed in the page.
import { spawn, type ChildProcess } from 'node:child_process';
import { copyFileSync, existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { appBinary, invokeInPage, startWindow } from '../../tests/app/window.mjs';
import { median } from './loads';

const here = path.dirname(fileURLToPath(import.meta.url));
// Vite itself, loaded by Node: the module runner that loads this file closes before the build runs.
const { build } = createRequire(path.join(here, '../../ui/package.json'))('vite') as typeof import('../../ui/node_modules/vite/dist/node/index.js');
const DRIVER = '/usr/bin/WebKitWebDriver';
const XVFB = '/usr/bin/Xvfb';
/** The goals: each screen's data in the page within this, and within this many times native SQLite. */
const GOAL_MS = 250;
const GOAL_RATIO = 3;

/** What the window needs from the environment: set for it, put back after. */
const ENV_KEYS = [
  'DISPLAY',
  'XDG_DATA_HOME',
  'XDG_STATE_HOME',
  'XDG_CACHE_HOME',
  'MESA_SHADER_CACHE_DISABLE',
  'GSETTINGS_BACKEND',
  'NO_AT_BRIDGE',
  'WEBKIT_SKIA_ENABLE_CPU_RENDERING',
] as const;

/** windowPage.ts and what it imports as one script for the page, built as the front end is. */
async function pageScript(): Promise<string> {
  const result = await build({
    configFile: false,
    root: path.join(here, '../../ui'),
    logLevel: 'silent',
    mode: 'production',
    build: { write: false, lib: { entry: path.join(here, 'windowPage.ts'), formats: ['iife'], name: 'harvelBenchPage' } },
  });
  const first = Array.isArray(result) ? result[0] : result;
  if (!first || !('output' in first)) throw new Error('the page script was not built');
  return first.output[0].code;
}

/** An Xvfb of our own on a display it picks; resolves with its number. */
async function startXvfb(): Promise<{ child: ChildProcess; display: string }> {
  // -displayfd: the server takes a free display and writes its number once it listens.
  const child = spawn(XVFB, ['-displayfd', '1', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const line = await createInterface({ input: child.stdout! })[Symbol.asyncIterator]().next();
  if (line.done || !/^\d+$/.test(line.value.trim())) {
    child.kill();
    throw new Error('Xvfb did not start');
  }
  return { child, display: `:${line.value.trim()}` };
}

/** Why the window cannot be timed here, or null. */
function missing(): string | null {
  if (!existsSync(appBinary)) return `${appBinary} is not built (scripts/build -DHARVEL_AUTOMATION=ON)`;
  if (!existsSync(DRIVER)) return `${DRIVER} is missing (webkit2gtk-driver)`;
  if (!process.env.DISPLAY && !existsSync(XVFB)) return `no display and ${XVFB} is missing`;
  return null;
}

type App = Awaited<ReturnType<typeof startWindow>>;

/** The farm file copied into the window's data folder as a new farm and opened from the picker. */
async function openFarm(app: App, file: string): Promise<void> {
  const { session } = app;
  const call = async (command: string, body: object) => {
    const [status, reply] = (await invokeInPage(session, command, body)) as [number | string, unknown];
    if (status !== 200) throw new Error(`${command}: ${JSON.stringify(reply)}`);
    return reply;
  };
  const id = (await call('add_farm', { name: 'Grande ferme' })) as number;
  const farms = (await call('list_farms', {})) as { id: number; file: string }[];
  const { dataDir } = (await call('get_paths', {})) as { dataDir: string };
  const entry = farms.find((f) => f.id === id);
  if (!entry) throw new Error(`farm ${id} is missing from the window's list`);
  // The entry names a file the host creates on first opening: put the farm there first.
  copyFileSync(file, path.join(dataDir, entry.file));
  // The weekly external-folder reminder would cover the page; the picker reads its list once.
  await session.execute(`localStorage.setItem('farm.extRemind', String(Date.now()))`);
  await session.post('/refresh');
  await app.waitFor(`() => { const b = document.querySelector('.farm-picker .farm-item'); if (b) b.click(); return !!b; }`);
  await app.waitFor(`() => document.querySelector('aside.sidebar, .setup-card')`);
  // The first-run form asks for the farm's name when the farm has none.
  await app.waitFor(`() => {
    if (document.querySelector('aside.sidebar')) return true;
    const name = document.querySelector('.setup-card input:not([type=number])');
    if (name && !name.value) {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(name, 'Bench');
      name.dispatchEvent(new Event('input', { bubbles: true }));
    }
    document.querySelector('.setup-card button[type=submit]')?.click();
    return false;
  }`);
  // The dashboard opens first: once drawn, a form page that reads little keeps the page quiet.
  await app.waitFor(`() => document.querySelector('.herd-chart .recharts-area')`);
  await session.execute(`[...document.querySelectorAll('nav.nav .nav-icon')].find((i) => i.textContent === '🛒').parentElement.click()`);
}

/** Each load's median in the window, after a warm-up; the reason when the window cannot be timed. */
async function timeInWindow(file: string, names: readonly string[], rounds: number): Promise<Map<string, number> | string> {
  const why = missing();
  if (why) return why;
  const saved = ENV_KEYS.map((k) => [k, process.env[k]] as const);
  let xvfb: ChildProcess | null = null;
  let app: App | null = null;
  try {
    const script = await pageScript();
    if (!process.env.DISPLAY) {
      const own = await startXvfb();
      xvfb = own.child;
      process.env.DISPLAY = own.display;
    }
    // Xvfb has no GPU: WebKit paints on the CPU, as in the window tests.
    process.env.GSETTINGS_BACKEND ??= 'memory';
    process.env.NO_AT_BRIDGE ??= '1';
    process.env.WEBKIT_SKIA_ENABLE_CPU_RENDERING ??= '1';
    app = await startWindow();
    const { session } = app;
    await session.post('/timeouts', { script: 600_000 });
    await openFarm(app, file);
    await session.execute(script);
    const times = new Map<string, number>();
    for (const name of names) {
      const runs: number[] = [];
      for (let i = 0; i <= rounds; i++) {
        const ms = (await session.executeAsync(
          `const done = arguments[arguments.length - 1];
           harvelBench.time(arguments[0]).then(done, (e) => done('failed: ' + e));`,
          [name],
        )) as number | string;
        if (typeof ms === 'string') throw new Error(`${name} ${ms}`);
        if (i > 0) runs.push(ms); // the first is the warm-up
      }
      times.set(name, median(runs));
    }
    return times;
  } catch (failure) {
    return failure instanceof Error ? failure.message : String(failure);
  } finally {
    await app?.stop();
    xvfb?.kill();
    for (const [k, v] of saved) {
      if (v === undefined) delete process.env[k];
      else process.env[k] = v;
    }
  }
}

/**
 * Times the loads in the real window and prints them beside their native and
 * host medians from the table above, flagging those past the goals.
 */
export async function measureWindow(
  file: string,
  names: readonly string[],
  native: ReadonlyMap<string, number>,
  host: ReadonlyMap<string, number>,
  rounds: number,
): Promise<void> {
  const times = await timeInWindow(file, names, rounds);
  if (typeof times === 'string') console.log(`  real window not timed: ${times}`);
  const columns = ['window ms', 'native ms', 'host ms', 'window/native', 'window/host'];
  console.log(`  ${'load in the real window'.padEnd(24)}${columns.map((c) => c.padStart(15)).join('')}`);
  const get = (m: ReadonlyMap<string, number> | string, name: string) => (typeof m === 'string' ? NaN : (m.get(name) ?? NaN));
  const show = (v: number, digits: number) => (Number.isNaN(v) ? '-' : v.toFixed(digits)).padStart(15);
  for (const name of names) {
    const [w, n, h] = [get(times, name), get(native, name), get(host, name)];
    const flags = [w > GOAL_MS ? `over ${GOAL_MS} ms` : '', w / n > GOAL_RATIO ? `over ${GOAL_RATIO}× native` : ''].filter(Boolean);
    const cells = [show(w, 1), show(n, 1), show(h, 1), show(w / n, 2), show(w / h, 2)];
    console.log(`  ${name.padEnd(24)}${cells.join('')}${flags.length ? `  ${flags.join(', ')}` : ''}`);
  }
}
