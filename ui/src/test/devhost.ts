// A real harvel-devhost on a fresh data folder, for tests that check the
// front end against the host's own command table, and for the farm benchmark.
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

export interface DevhostBinary {
  path: string;
  /** Why the tests cannot run, or null when the binary is there. */
  missing: string | null;
}

/**
 * The devhost to run: $HARVEL_DEVHOST, or the one `scripts/build` makes. A
 * binary named by the variable must exist (scripts/test names it, so a broken
 * build fails there instead of skipping).
 */
export function devhostBinary(): DevhostBinary {
  const named = process.env.HARVEL_DEVHOST;
  const path = named || resolve(fileURLToPath(import.meta.url), '../../../../build/harvel-devhost');
  if (existsSync(path)) return { path, missing: null };
  if (named) throw new Error(`HARVEL_DEVHOST names ${named}, which does not exist`);
  return { path, missing: `${path} is not built (run scripts/build first)` };
}

export interface Devhost {
  base: string;
  key: string;
  dataDir: string;
  stop(): Promise<void>;
}

/** Starts the devhost on a free port; resolves once it listens. */
export async function startDevhost(binary: string): Promise<Devhost> {
  const dataDir = mkdtempSync(join(tmpdir(), 'harvel-devhost-'));
  const key = randomBytes(16).toString('hex');
  const child = spawn(binary, ['--data-dir', dataDir, '--port', '0', '--key', key], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const exited = new Promise<void>((done) => child.once('exit', () => done()));
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const base = await lines.next();
  const echoed = await lines.next();
  if (base.done || echoed.done) {
    rmSync(dataDir, { recursive: true, force: true });
    throw new Error('harvel-devhost ended before it listened');
  }
  return {
    base: base.value,
    key: echoed.value,
    dataDir,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGTERM');
        await exited;
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
