// The devhost's command line: what it prints once listening, and how it refuses bad input.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { gzipSync } from 'node:zlib';
import { root, startDevhost } from './harness.mjs';
import { STUCK_MS } from '../settle.mjs';

const binary = process.env.HARVEL_DEVHOST ?? join(root, 'build/harvel-devhost');

async function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

test('prints its base address, then a random 128-bit run key', async () => {
  const host = await startDevhost();
  try {
    assert.match(host.base, /^http:\/\/127\.0\.0\.1:\d+$/);
    assert.match(host.key, /^[0-9a-f]{32}$/);
    const res = await host.post('db_select', { body: JSON.stringify({ sql: 'select 1', params: [] }) });
    assert.equal(res.status, 500);
    assert.equal(await res.json(), 'database not open');
  } finally {
    await host.stop();
  }
});

test('listens on the port and with the key it is given', async () => {
  const port = await freePort();
  const host = await startDevhost(['--port', String(port), '--key', 'fixed-key']);
  try {
    assert.deepEqual([host.base, host.key], [`http://127.0.0.1:${port}`, 'fixed-key']);
  } finally {
    await host.stop();
  }
});

test('refuses bad command lines and a data folder it cannot create', () => {
  const dir = mkdtempSync(join(tmpdir(), 'harvel-devhost-'));
  const file = join(dir, 'taken');
  writeFileSync(file, 'x');
  try {
    const usage = 'usage: harvel-devhost --data-dir DIR [--port N] [--key K]\n';
    for (const [args, status, stderr] of [
      [[], 2, usage],
      [['--data-dir'], 2, usage],
      [['--data-dir', dir, '--port', 'x'], 2, usage],
      [['--data-dir', dir, '--port', '70000'], 2, usage],
      [['--data-dir', dir, '--verbose', '1'], 2, usage],
      [['--data-dir', file], 1, `Failed to setup app: error encountered during setup hook: cannot create or write the folder ${file}: File exists (os error 17)\n`],
    ]) {
      const run = spawnSync(binary, args, { encoding: 'utf8' });
      assert.deepEqual([run.status, run.stdout, run.stderr], [status, '', stderr], args.join(' '));
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

// The table the host's own test also runs through the bridge (tests/shell/hostile_bodies_test.cpp).
test('answers each hostile body with its error and goes on serving', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'harvel-hostile-'));
  assert.equal(spawnSync('mkfifo', [join(dir, 'fifo')]).status, 0);
  writeFileSync(join(dir, 'bomb.morvasync'), gzipSync('['.repeat(64 << 20)));
  const inside = `{"format":"morva-farm-sync","farmId":"0123456789abcdef01234567","farmName":"Inside","x":${'['.repeat(31)}${']'.repeat(31)}}`;
  writeFileSync(join(dir, 'good.morvasync'), gzipSync(inside));
  const deep = '['.repeat(50000) + ']'.repeat(50000);
  const cases = JSON.parse(readFileSync(join(root, 'tests/fixtures/hostile-bodies.json'), 'utf8'));
  const host = await startDevhost();
  try {
    for (const c of cases) {
      const body = c.body.replaceAll('$DEEP', deep).replaceAll('$DIR', dir);
      const res = await host.post(c.command, { body });
      if ('error' in c) {
        assert.deepEqual([res.status, await res.json()], [500, c.error], c.label);
      } else {
        assert.deepEqual([res.status, await res.json()], [200, c.reply], c.label);
      }
      const alive = await host.post('list_farms');
      assert.deepEqual([alive.status, await alive.json()], [200, []], `after ${c.label}`);
    }
    assert.equal(existsSync(join(dir, 'out')), false, 'the NUL cut the export target short');
  } finally {
    await host.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});

test('a second devhost on the same data folder refuses to start and leaves the first one working', async () => {
  const host = await startDevhost();
  try {
    const run = spawnSync(binary, ['--data-dir', host.dataDir], { encoding: 'utf8', timeout: STUCK_MS });
    assert.deepEqual(
      [run.status, run.stdout, run.stderr],
      [
        1,
        '',
        `Failed to setup app: error encountered during setup hook: another copy of Harvel Farm is already using the data folder ${host.dataDir}\n`,
      ],
    );
    const res = await host.post('list_farms');
    assert.deepEqual([res.status, await res.json()], [200, []]);
  } finally {
    await host.stop();
  }
});
