// @vitest-environment happy-dom
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { installFakeBridge } from '../test/fakeBridge';
import { confirmDialog } from './confirmDialog';

let bridge: ReturnType<typeof installFakeBridge>;
beforeEach(() => {
  bridge = installFakeBridge();
});
afterEach(() => {
  vi.unstubAllGlobals();
  document.documentElement.lang = '';
});

it.each([
  ['ar', 'Yes', { labels: ['نعم', 'لا'], rtl: true }, true],
  ['fr', 'No', { labels: ['Oui', 'Non'], rtl: false }, false],
])('asks in the page language %s; the answer %s is read by its name', async (lang, reply, localized, answer) => {
  document.documentElement.lang = lang;
  bridge.replyJson(reply);
  await expect(confirmDialog('?')).resolves.toBe(answer);
  expect(bridge.sent[0]?.body).toEqual({ message: '?', title: 'Harvel', kind: 'warning', buttons: 'YesNo', localized });
});
