// A WebKitWebDriver session on the automation build, with fresh per-user
// folders (the data folder and the web view's storage land there).
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { newSession, startDriver } from './webdriver.mjs';

export const root = resolve(import.meta.dirname, '../..');
export const output = join(root, 'test-output');
const binary = process.env.HARVEL_APP ?? join(root, 'build/harvel-farm-automation');

export async function startAppSession(prefix = 'harvel-app-') {
  const home = mkdtempSync(join(tmpdir(), prefix));
  for (const dir of ['data', 'state', 'cache']) mkdirSync(join(home, dir));
  process.env.XDG_DATA_HOME = join(home, 'data');
  process.env.XDG_STATE_HOME = join(home, 'state');
  process.env.XDG_CACHE_HOME = join(home, 'cache');
  process.env.MESA_SHADER_CACHE_DISABLE = 'true';
  const driver = await startDriver();
  let session;
  try {
    session = await newSession(driver.base, binary, ['--automation']);
  } catch (error) {
    await driver.stop();
    throw error;
  }
  return {
    session,
    async stop() {
      await session.end().catch(() => {});
      await driver.stop();
      // The web view's helper processes may still be finishing their cache writes.
      rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    },
  };
}
