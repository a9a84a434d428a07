import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { invoke } from './invoke';
import { BRIDGE, installFakeBridge } from '../test/fakeBridge';

let bridge: ReturnType<typeof installFakeBridge>;
beforeEach(() => {
  bridge = installFakeBridge();
});
afterEach(() => {
  vi.unstubAllGlobals();
});

describe('invoke sends', () => {
  it.each([
    ['named arguments as JSON', 'db_select', { sql: 'select 1', params: [1] }, 'application/json', { sql: 'select 1', params: [1] }],
    ['an empty object by default', 'list_farms', undefined, 'application/json', {}],
    ['byte arrays inside the arguments as arrays of numbers', 'db_execute', { sql: 'x', params: [new Uint8Array([1, 2, 250]), { b: new Uint8Array([7]) }] }, 'application/json', { sql: 'x', params: [[1, 2, 250], { b: [7] }] }],
    ['raw bytes as they are', 'sync_import_bytes', new Uint8Array([0, 255, 31]), 'application/octet-stream', new Uint8Array([0, 255, 31])],
  ] as const)('%s', async (_, command, args, type, body) => {
    await (invoke as (c: string, a?: unknown) => Promise<unknown>)(command, args);
    expect(bridge.sent).toEqual([
      {
        url: `${BRIDGE.base}/ipc/${command}`,
        headers: { 'content-type': type, 'x-harvel-key': BRIDGE.key },
        body,
      },
    ]);
  });

  it('the option headers, and escapes the command name into the path', async () => {
    await invoke('plugin:dialog|open', {}, { headers: { 'x-force': '1' } });
    expect(bridge.sent[0]?.url).toBe(`${BRIDGE.base}/ipc/plugin%3Adialog%7Copen`);
    expect(bridge.sent[0]?.headers['x-force']).toBe('1');
  });

  it('the run key even when an option header tries to replace it', async () => {
    await invoke('list_farms', undefined, { headers: { 'x-harvel-key': 'forged' } });
    expect(bridge.sent[0]?.headers['x-harvel-key']).toBe(BRIDGE.key);
  });
});

describe('invoke answers', () => {
  it('with the parsed JSON value', async () => {
    bridge.replyJson([{ a: 1, b: null }]);
    await expect(invoke('db_select', { sql: 'select 1', params: [] })).resolves.toEqual([{ a: 1, b: null }]);
  });

  it('with the bytes of a raw reply', async () => {
    bridge.reply({ type: 'application/octet-stream', body: new Uint8Array([31, 139, 8]) });
    const bytes = await invoke('sync_export_bytes');
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect([...bytes]).toEqual([31, 139, 8]);
  });

  it.each([
    ['a failure', 500, JSON.stringify('database not open'), 'database not open'],
    ['a failure whose text is "ok"', 500, JSON.stringify('ok'), 'ok'],
    ['a refusal', 403, JSON.stringify('missing or wrong run key'), 'missing or wrong run key'],
    ['a reply that is not JSON', 404, 'not found', 'not found'],
  ])('by rejecting with the plain text of %s', async (_, status, body, text) => {
    bridge.reply({ status, body });
    await expect(invoke('db_select', { sql: 'select 1', params: [] })).rejects.toBe(text);
  });
});

describe('the command map', () => {
  it('refuses, at compile time, a misspelt name and wrong arguments', async () => {
    // @ts-expect-error a command the host does not have
    await invoke('list_farm');
    // @ts-expect-error open_farm takes a numeric id
    await invoke('open_farm', { id: '1' });
    // @ts-expect-error add_farm needs its name
    await invoke('add_farm');
    expect(bridge.sent.map((r) => r.url.split('/ipc/')[1])).toEqual(['list_farm', 'open_farm', 'add_farm']);
  });
});
