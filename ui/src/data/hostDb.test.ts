import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { installFakeBridge } from '../test/fakeBridge';
import { hostDb } from './hostDb';

let bridge: ReturnType<typeof installFakeBridge>;
beforeEach(() => {
  bridge = installFakeBridge();
});
afterEach(() => {
  vi.unstubAllGlobals();
});

const result = { rowsAffected: 1, lastInsertId: 7 };

it.each([
  ['execute with params', (db = hostDb()) => db.execute('insert into t values (?)', [1]), 'db_execute', { sql: 'insert into t values (?)', params: [1] }, result],
  ['execute without params', (db = hostDb()) => db.execute('delete from t'), 'db_execute', { sql: 'delete from t', params: [] }, result],
  ['select with params', (db = hostDb()) => db.select('select ?', ['x']), 'db_select', { sql: 'select ?', params: ['x'] }, [{ a: 1 }]],
  ['select without params', (db = hostDb()) => db.select('select 1'), 'db_select', { sql: 'select 1', params: [] }, []],
  [
    'batch, rebuilding each statement',
    (db = hostDb()) =>
      db.batch([
        { sql: 'insert into a default values' },
        { sql: 'insert into b values (?)', params: [{ $ref: 0 }] },
        { sql: 'delete from c', params: null },
        { sql: 'delete from d', params: [true], note: 'dropped' } as never,
      ]),
    'db_batch',
    {
      stmts: [
        { sql: 'insert into a default values', params: [] },
        { sql: 'insert into b values (?)', params: [{ $ref: 0 }] },
        { sql: 'delete from c', params: [] },
        { sql: 'delete from d', params: [true] },
      ],
    },
    [result, result],
  ],
  ['an empty batch', (db = hostDb()) => db.batch([]), 'db_batch', { stmts: [] }, []],
])('%s', async (_, call, command, args, reply) => {
  bridge.replyJson(reply);
  await expect(call()).resolves.toEqual(reply);
  expect(bridge.sent.map((r) => [r.url.split('/ipc/')[1], r.body])).toEqual([[command, args]]);
});

it('sends values unconverted', async () => {
  await hostDb().execute('insert into t values (?, ?, ?, ?)', [false, 9.5, ['a'], { k: 1 }]);
  expect(bridge.sent[0]?.body).toEqual({ sql: 'insert into t values (?, ?, ?, ?)', params: [false, 9.5, ['a'], { k: 1 }] });
});

it.each(['execute', 'select', 'batch'] as const)('%s rejects with the host error text', async (op) => {
  bridge.replyError('database not open');
  const db = hostDb();
  const call = op === 'batch' ? db.batch([{ sql: 'x' }]) : db[op]('select 1');
  await expect(call).rejects.toBe('database not open');
});
