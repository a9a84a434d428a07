// Test support for the browser layer: a devhost on a fresh data folder and
// Debian's Chromium driven by playwright-core (never a downloaded browser).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { createRequire } from 'node:module';

export const root = resolve(import.meta.dirname, '../..');
const { chromium } = createRequire(join(root, 'ui/package.json'))('playwright-core');

/** Starts harvel-devhost on a free port with a fresh data folder; resolves once it listens. */
export async function startDevhost(extraArgs = []) {
  const dataDir = mkdtempSync(join(tmpdir(), 'harvel-e2e-'));
  const binary = process.env.HARVEL_DEVHOST ?? join(root, 'build/harvel-devhost');
  const child = spawn(binary, ['--data-dir', dataDir, ...extraArgs], { stdio: ['ignore', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const first = await lines.next();
  const second = await lines.next();
  if (first.done || second.done) throw new Error('harvel-devhost ended before it listened');
  return {
    base: first.value,
    key: second.value,
    dataDir,
    /** POST /ipc/<command> from outside the page. */
    post: (command, { body = '{}', type = 'application/json', headers = {} } = {}) =>
      fetch(`${first.value}/ipc/${encodeURIComponent(command)}`, {
        method: 'POST',
        headers: { 'content-type': type, 'x-harvel-key': second.value, ...headers },
        body,
      }),
    queueDialogAnswers: (answers) =>
      fetch(`${first.value}/test/dialog`, {
        method: 'POST',
        headers: { 'x-harvel-key': second.value },
        body: JSON.stringify(answers),
      }),
    stop: async () => {
      if (child.exitCode === null) {
        const exited = new Promise((r) => child.once('exit', r));
        child.kill('SIGTERM');
        await exited;
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

/** Headless Chromium with its own throw-away profile (its --user-data-dir). */
export async function startBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'harvel-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  return {
    context,
    stop: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
