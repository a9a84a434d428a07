import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { ask, message, open, save } from './dialog';
import { installFakeBridge } from '../test/fakeBridge';

let bridge: ReturnType<typeof installFakeBridge>;
beforeEach(() => {
  bridge = installFakeBridge();
});
afterEach(() => {
  vi.unstubAllGlobals();
});

const filters = [{ name: 'Harvel', extensions: ['harvel'] }];

it.each([
  ['open', () => open({ title: 'T', filters }), 'plugin:dialog|open', { title: 'T', filters }, '/tmp/a.harvel'],
  ['open a folder', () => open({ directory: true }), 'plugin:dialog|open', { directory: true }, '/tmp'],
  ['open, cancelled', () => open(), 'plugin:dialog|open', {}, null],
  ['save', () => save({ defaultPath: 'farm.harvel' }), 'plugin:dialog|save', { defaultPath: 'farm.harvel' }, '/tmp/farm.harvel'],
  ['message', () => message('Saved', { title: 'T', kind: 'info' }), 'plugin:dialog|message', { message: 'Saved', title: 'T', kind: 'info' }, 'Ok'],
  ['ask', () => ask('Delete?', { kind: 'warning' }), 'plugin:dialog|message', { message: 'Delete?', kind: 'warning', buttons: 'YesNo' }, true],
])('%s sends its command and gives the answer', async (_, call, command, args, answer) => {
  bridge.replyJson(answer === true ? 'Yes' : answer);
  await expect(call()).resolves.toEqual(answer);
  expect(bridge.sent).toHaveLength(1);
  expect(bridge.sent[0]?.url.endsWith(`/ipc/${encodeURIComponent(command)}`)).toBe(true);
  expect(bridge.sent[0]?.body).toEqual(args);
});

it('ask gives false for No', async () => {
  bridge.replyJson('No');
  await expect(ask('Delete?')).resolves.toBe(false);
});

it('a refused dialog rejects with the host text', async () => {
  bridge.reply({ status: 403, body: JSON.stringify('plugin:dialog|open not allowed') });
  await expect(open()).rejects.toBe('plugin:dialog|open not allowed');
});
