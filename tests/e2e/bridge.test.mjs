// The real page served by the devhost, in Chromium: the files load with their
// types, and the invoke bridge carries JSON, raw bytes, errors and refusals.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { root, startBrowser, startDevhost } from './harness.mjs';
import { eventually, STUCK_MS } from '../settle.mjs';

let host;
let chrome;
let page;

before(async () => {
  host = await startDevhost();
  chrome = await startBrowser();
  page = await chrome.context.newPage();
  page.setDefaultTimeout(STUCK_MS);
  await page.goto(`${host.base}/`);
});

after(async () => {
  await chrome?.stop();
  await host?.stop();
});

/** Calls the bridge from inside the page with its injected settings; gives [status, type, body]. */
function callFromPage(command, { body = {}, raw = false, key, headers = {} } = {}) {
  return page.evaluate(
    async ({ command, body, raw, key, headers }) => {
      const bridge = globalThis.__HARVEL_IPC__;
      const res = await fetch(`${bridge.base}/ipc/${encodeURIComponent(command)}`, {
        method: 'POST',
        headers: {
          ...headers,
          'content-type': raw ? 'application/octet-stream' : 'application/json',
          'x-harvel-key': key ?? bridge.key,
        },
        body: raw ? new Uint8Array(body) : JSON.stringify(body),
      });
      const type = res.headers.get('content-type');
      const reply = type === 'application/octet-stream' ? [...new Uint8Array(await res.arrayBuffer())] : await res.json();
      return [res.status, type, reply];
    },
    { command, body, raw, key, headers },
  );
}

describe('the page', () => {
  test('loads the entry document and shows the farm picker', async () => {
    const served = await (await fetch(`${host.base}/`)).text();
    assert.match(served, /<title>MORVA Farm<\/title>/);
    await page.waitForSelector('.farm-picker h2');
    // With no farm open the shell titles the page after the brand.
    await eventually(async () => assert.equal(await page.title(), 'Harvel — Farm'));
    await eventually(async () => assert.deepEqual(await page.evaluate(() => [document.documentElement.lang, document.documentElement.dir]), ['ar', 'rtl']));
  });

  test("has the entry document's head, an empty root, and the bridge settings of this host", async () => {
    const head = () => page.evaluate(() => ({
      charset: document.characterSet,
      icon: [document.querySelector('link[rel=icon]')?.getAttribute('href'), document.querySelector('link[rel=icon]')?.getAttribute('type')],
      viewport: document.querySelector('meta[name=viewport]')?.getAttribute('content'),
      module: document.querySelector('script[type=module]')?.hasAttribute('crossorigin'),
      stylesheet: document.querySelector('link[rel=stylesheet]')?.hasAttribute('crossorigin'),
      bodyChildren: [...document.body.children].map((e) => e.id),
      bridgeBase: globalThis.__HARVEL_IPC__.base,
    }));
    await eventually(async () => assert.deepEqual(await head(), {
      charset: 'UTF-8',
      icon: ['/favicon.svg', 'image/svg+xml'],
      viewport: 'width=device-width, initial-scale=1.0, viewport-fit=cover',
      module: true,
      stylesheet: true,
      bodyChildren: ['root'],
      bridgeBase: host.base,
    }));
  });

  test('gets every embedded file with its content type', async () => {
    const assets = readdirSync(join(root, 'build/ui-dist/assets'));
    const script = assets.find((f) => f.endsWith('.js'));
    const sheet = assets.find((f) => f.endsWith('.css'));
    const types = await page.evaluate(async (paths) => {
      const out = [];
      for (const p of paths) {
        const res = await fetch(p);
        out.push([p, res.status, res.headers.get('content-type')]);
      }
      return out;
    }, ['/favicon.svg', `/assets/${script}`, `/assets/${sheet}`, '/assets/none.js']);
    assert.deepEqual(types, [
      ['/favicon.svg', 200, 'image/svg+xml'],
      [`/assets/${script}`, 200, 'text/javascript; charset=utf-8'],
      [`/assets/${sheet}`, 200, 'text/css; charset=utf-8'],
      ['/assets/none.js', 404, 'text/plain; charset=utf-8'],
    ]);
  });

  test('ships no WebAssembly, and the page asks for none', async () => {
    assert.deepEqual(readdirSync(join(root, 'build/ui-dist'), { recursive: true }).filter((f) => String(f).endsWith('.wasm')), []);
    const fresh = await chrome.context.newPage();
    const asked = [];
    fresh.on('request', (request) => asked.push(request.url()));
    await fresh.goto(`${host.base}/`);
    await fresh.waitForSelector('.farm-picker h2');
    assert.ok(asked.some((url) => url.endsWith('.js')), asked.join(' '));
    assert.deepEqual(asked.filter((url) => url.includes('wasm')), []);
    await fresh.close();
  });
});

describe('the invoke bridge', () => {
  test('carries a JSON call and its JSON answer', async () => {
    await host.queueDialogAnswers(['/tmp/farm.harvel']);
    assert.deepEqual(await callFromPage('plugin:dialog|open', { body: { title: 'Open' } }), [
      200,
      'application/json',
      '/tmp/farm.harvel',
    ]);
  });

  test('runs the real commands on a farm in the data folder', async () => {
    const [, , id] = await callFromPage('add_farm', { body: { name: 'Ferme du test' } });
    assert.equal(id, 1);
    // The farm gets the schema the front end's migrations would give it.
    const fixture = readFileSync(join(root, 'tests/fixtures/farm-schema.sql'));
    const made = spawnSync('sqlite3', [join(host.dataDir, 'morva.db')], { input: fixture });
    assert.equal(made.status, 0, String(made.stderr));
    assert.deepEqual(await callFromPage('open_farm', { body: { id } }), [200, 'application/json', null]);
    const [status, , farms] = await callFromPage('list_farms');
    assert.equal(status, 200);
    assert.deepEqual(farms.map((f) => [f.id, f.name, f.current]), [[1, 'Ferme du test', true]]);
    assert.deepEqual(await callFromPage('db_select', { body: { sql: 'select ? as v', params: ['نعجة'] } }), [
      200,
      'application/json',
      [{ v: 'نعجة' }],
    ]);
  });

  test('refuses fts3_tokenizer() and a pragma the page does not use, and answers the next call', async () => {
    const sql = (command, text, params = []) => callFromPage(command, { body: { sql: text, params } });
    assert.deepEqual(await sql('db_select', "SELECT fts3_tokenizer('evil', X'4141414141414141')"), [500, 'application/json', 'not authorized']);
    assert.deepEqual(await sql('db_select', "SELECT fts3_tokenizer('evil', ?)", ['AAAAAAAA']), [500, 'application/json', 'not authorized']);
    assert.deepEqual(await sql('db_execute', 'CREATE VIRTUAL TABLE temp.t USING fts3(x, tokenize=evil)'), [500, 'application/json', 'unknown tokenizer: evil']);
    assert.deepEqual(await sql('db_execute', 'PRAGMA hard_heap_limit=1000000'), [500, 'application/json', 'pragma not allowed: hard_heap_limit']);
    assert.deepEqual(await sql('db_select', 'SELECT count(*) AS n FROM animals'), [200, 'application/json', [{ n: 0 }]]);
  });

  test('carries raw bytes both ways: an exported sync file imported again', async () => {
    const [status, type, bytes] = await callFromPage('sync_export_bytes');
    assert.deepEqual([status, type, bytes.slice(0, 2)], [200, 'application/octet-stream', [0x1f, 0x8b]]);
    const [importStatus, , summary] = await callFromPage('sync_import_bytes', { body: bytes, raw: true });
    assert.equal(importStatus, 200);
    assert.deepEqual([summary.added, summary.updated, summary.deleted], [0, 0, 0]);
  });

  test('carries the header x-force to sync_import_bytes, whatever its value', async () => {
    const [, , bytes] = await callFromPage('sync_export_bytes');
    // The farm now holds an animal under another identity than the file's.
    for (const sql of [
      "INSERT INTO animals (code, sex, origin, entry_date) VALUES ('S-0001', 'F', 'initial', '2024-01-01')",
      "UPDATE settings SET value = 'another-farm' WHERE key = 'syncFarmId'",
    ]) {
      const [status, , result] = await callFromPage('db_execute', { body: { sql, params: [] } });
      assert.deepEqual([status, result.rowsAffected], [200, 1], sql);
    }
    const importing = (headers) => callFromPage('sync_import_bytes', { body: bytes, raw: true, headers });
    assert.deepEqual(await importing({}), [500, 'application/json', 'OTHER_FARM']);
    const [status, type, summary] = await importing({ 'X-Force': '0' });
    assert.deepEqual([status, type, summary.added, summary.deleted], [200, 'application/json', 0, 0]);
    assert.deepEqual(await callFromPage('db_select', { body: { sql: 'SELECT code FROM animals', params: [] } }), [
      200,
      'application/json',
      [{ code: 'S-0001' }],
    ]);
  });

  test('carries raw bytes as raw bytes to a command that wants named arguments', async () => {
    const [status, , text] = await callFromPage('db_select', { body: [1, 2, 3], raw: true });
    assert.equal(status, 500);
    assert.equal(
      text,
      'invalid args `sql` for command `db_select`: command db_select expected a value for key sql but the IPC call used a bytes payload',
    );
  });

  describe('answers a failure with status 500 and the error text', () => {
    for (const [command, body, text] of [
      ['db_select', { sql: 'select nothing from nowhere', params: [] }, 'near "nothing": syntax error in select nothing from nowhere at offset 7'],
      ['open_farm', { id: 7 }, 'farm not found'],
      ['db_Select', {}, 'Command db_Select not found'],
      ['plugin:dialog|save', {}, 'no dialog answer queued'],
    ]) {
      test(`${command} gives "${text}"`, async () => {
        assert.deepEqual(await callFromPage(command, { body }), [500, 'application/json', text]);
      });
    }
  });

  test('refuses a wrong key with 403 and runs nothing', async () => {
    await host.queueDialogAnswers(['kept']);
    assert.deepEqual(await callFromPage('plugin:dialog|open', { key: 'wrong' }), [
      403,
      'application/json',
      'missing or wrong run key',
    ]);
    // The queued answer was not taken by the refused call.
    assert.deepEqual(await callFromPage('plugin:dialog|open'), [200, 'application/json', 'kept']);
  });

  test('queues dialog answers only for a caller with the run key', async () => {
    for (const headers of [{}, { 'x-harvel-key': 'wrong' }, { 'x-harvel-key': host.key, origin: 'http://example.com' }]) {
      const res = await fetch(`${host.base}/test/dialog`, { method: 'POST', headers, body: '["planted"]' });
      assert.equal(res.status, 403, JSON.stringify(headers));
    }
    // Nothing was queued by the refused calls.
    assert.deepEqual(await callFromPage('plugin:dialog|open'), [500, 'application/json', 'no dialog answer queued']);
  });

  test('refuses every other plugin command and a foreign origin', async () => {
    assert.deepEqual(await callFromPage('plugin:fs|read_file'), [403, 'application/json', 'plugin:fs|read_file not allowed']);
    const foreign = await host.post('db_select', { headers: { origin: 'http://example.com' } });
    assert.equal(foreign.status, 403);
    assert.equal(await foreign.json(), 'foreign origin refused');
    const keyless = await host.post('db_select', { headers: { 'x-harvel-key': '' } });
    assert.equal(keyless.status, 403);
  });
});
