// The real window under Xvfb, driven by WebKitWebDriver: it opens maximized,
// renders the page, and a command answers through the invoke bridge.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { eventually } from '../settle.mjs';
import { invokeInPage, root, saveScreenshot, TITLE, windowForFile } from './window.mjs';
import { resize, restore, windowSize, windowState } from './x11.mjs';


const app = await windowForFile();
const { session } = app;

const waitFor = (script) => app.waitFor(script);

const MAXIMIZED = ['_NET_WM_STATE_MAXIMIZED_HORZ', '_NET_WM_STATE_MAXIMIZED_VERT'];

test('the window "Harvel Farm" opens maximized and shows the page', async () => {
  await eventually(() => assert.deepEqual(windowState(TITLE).filter((a) => a.includes('MAXIMIZED')), MAXIMIZED));
  await eventually(async () => assert.equal(windowSize(TITLE).width, await session.execute('return screen.width')));
  assert.equal(await waitFor(`() => document.title === 'Harvel — Farm' && document.title`), 'Harvel — Farm');
});

test('the farm picker renders in Arabic right-to-left', async () => {
  const text = await waitFor(`() => document.querySelector('.farm-picker h2')?.textContent`);
  assert.match(text, /[\u0600-\u06FF]/);
  await eventually(async () =>
    assert.deepEqual(await session.execute('return [document.documentElement.lang, document.documentElement.dir]'), ['ar', 'rtl']),
  );
});

test('a screenshot of the window is saved', async () => {
  const png = await saveScreenshot(session, 'window.png');
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
});

test('the scheme serves each built file with its content type in the headers', async () => {
  const assets = readdirSync(join(root, 'build/ui-dist/assets'));
  const files = [assets.find((f) => f.endsWith('.js')), assets.find((f) => f.endsWith('.css'))].map((f) => `/assets/${f}`);
  const outcome = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    Promise.all(arguments[0].map((path) => fetch(path).then((r) => [r.status, r.headers.get('content-type')])))
      .then(done, (e) => done(['failed', String(e)]));`, [files]);
  assert.deepEqual(outcome, [
    [200, 'text/javascript; charset=utf-8'],
    [200, 'text/css; charset=utf-8'],
  ]);
});

test('a command answers through the invoke bridge', async () => {
  const outcome = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const { base, key } = globalThis.__HARVEL_IPC__;
    const call = (name, headers) => fetch(base + '/ipc/' + name, {
      method: 'POST', headers: { 'content-type': 'application/json', ...headers },
      body: JSON.stringify({ sql: 'select 1', params: [] }) })
      .then(async (r) => [r.status, await r.json()]);
    Promise.all([call('db_select', { 'x-harvel-key': key }), call('db_select', {}),
                 call('plugin:fs%7Cread_file', { 'x-harvel-key': key })])
      .then(done, (e) => done(['failed', String(e)]));`);
  assert.deepEqual(outcome, [
    [500, 'database not open'],
    [403, 'missing or wrong run key'],
    [403, 'plugin:fs|read_file not allowed'],
  ]);
});

test('restored, the window is 1360 x 860 and cannot shrink below 1024 x 680', async () => {
  restore(TITLE);
  await eventually(() => assert.deepEqual(windowSize(TITLE), { width: 1360, height: 860 }));
  resize(TITLE, 500, 400);
  await eventually(() => assert.deepEqual(windowSize(TITLE), { width: 1024, height: 680 }));
});

/** Runs a command through the page's bridge; gives [status, reply]. */

test('the dialog service answers through the scheme (as cancelled in the automation build)', async () => {
  const cases = [
    ['plugin:dialog%7Copen', { title: 'Open' }, [200, null]],
    ['plugin:dialog%7Csave', { defaultPath: 'farm.harvel' }, [200, null]],
    ['plugin:dialog%7Cmessage', { message: 'Delete?', buttons: 'YesNo' }, [200, 'No']],
    ['plugin:dialog%7Cask', {}, [403, 'plugin:dialog|ask not allowed']],
  ];
  for (const [command, args, expected] of cases) assert.deepEqual(await invokeInPage(session, command, args), expected, command);
});

test('the bridge refuses a call from a frame of another origin, even with the run key', async () => {
  // A sandboxed frame has an opaque origin: its requests carry "Origin: null".
  const key = await session.executeAsync(`
    const done = arguments[arguments.length - 1];
    const frame = document.createElement('iframe');
    frame.id = 'foreign';
    frame.sandbox = 'allow-scripts';
    frame.onload = () => done(globalThis.__HARVEL_IPC__.key);
    frame.src = '/favicon.svg';
    document.body.append(frame);`);
  await session.post('/frame', { id: 0 });
  const outcome = await session.executeAsync(
    `const done = arguments[arguments.length - 1];
     fetch('harvel://localhost/ipc/add_farm', { method: 'POST',
       headers: { 'content-type': 'application/json', 'x-harvel-key': arguments[0] }, body: '{"name":"Intruse"}' })
       .then((r) => done([self.origin, r.status]), (e) => done([self.origin, e.name]));`,
    [key],
  );
  await session.post('/frame/parent');
  await session.execute(`document.getElementById('foreign').remove()`);
  // The refusal carries no CORS grant, so the frame sees a failed load; the host ran nothing.
  assert.deepEqual(outcome, ['null', 'TypeError']);
  assert.deepEqual(await invokeInPage(session, 'list_farms', {}), [200, []]);
});

test('closing the window closes the open farm with its "close" backup', async () => {
  const dataDir = join(process.env.XDG_DATA_HOME, 'app.harvel.farm');
  assert.deepEqual(await invokeInPage(session, 'add_farm', { name: 'Ferme' }), [200, 1]);
  const made = spawnSync('sqlite3', [join(dataDir, 'morva.db')], {
    input: readFileSync(join(root, 'tests/fixtures/farm-schema.sql')),
  });
  assert.equal(made.status, 0, String(made.stderr));
  assert.deepEqual(await invokeInPage(session, 'open_farm', { id: 1 }), [200, null]);
  await app.endSession();
  const closeBackups = (names) => names.filter((n) => n.endsWith('-close.db'));
  await eventually(() => assert.equal(closeBackups(readdirSync(join(dataDir, 'backups'))).length, 1));
});
