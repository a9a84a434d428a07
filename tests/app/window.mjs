// The program's window for a test file: fresh per-user folders, WebKitWebDriver
// and a session on the automation build; `stop` ends what it started.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { newSession, startDriver } from './webdriver.mjs';

export const TITLE = 'Harvel Farm';
export const root = resolve(import.meta.dirname, '../..');
export const output = join(root, 'test-output');
const binary = process.env.HARVEL_APP ?? join(root, 'build/harvel-farm-automation');

export async function startWindow() {
  // Fresh per-user folders: the data folder and the web view's storage land here.
  const home = mkdtempSync(join(tmpdir(), 'harvel-app-'));
  for (const dir of ['data', 'state', 'cache']) mkdirSync(join(home, dir));
  process.env.XDG_DATA_HOME = join(home, 'data');
  process.env.XDG_STATE_HOME = join(home, 'state');
  process.env.XDG_CACHE_HOME = join(home, 'cache');
  process.env.MESA_SHADER_CACHE_DISABLE = 'true';
  const driver = await startDriver();
  const app = {
    session: await newSession(driver.base, binary, ['--automation']),
    /** Ends the session (closing the window) unless the test did. */
    endSession: async () => {
      const { session } = app;
      app.session = null;
      if (session) await session.end().catch(() => {});
    },
    stop: async () => {
      await app.endSession();
      await driver.stop();
      // The web view's helper processes may still be finishing their cache writes.
      rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    },
    /** Resolves with the first truthy value of a page function, polled every 50 ms. */
    waitFor: (script) =>
      app.session.executeAsync(`
        const done = arguments[arguments.length - 1];
        const check = () => { const v = (${script})(); if (v) done(v); else setTimeout(check, 50); };
        check();`),
  };
  return app;
}
