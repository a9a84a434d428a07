import { describe, expect, it } from 'vitest';
import { pushToast, toastLifetime, type Toast } from './toasts';

describe('toasts', () => {
  it('keep at most three, dropping the oldest', () => {
    let list: Toast[] = [];
    for (let id = 1; id <= 4; id++) list = pushToast(list, { id, msg: `m${id}`, kind: 'ok' });
    expect(list.map((t) => t.id)).toEqual([2, 3, 4]);
  });

  it.each([
    ['err', 6000],
    ['ok', 2500],
  ] as const)('a %s toast lasts %i ms', (kind, ms) => {
    expect(toastLifetime(kind)).toBe(ms);
  });
});
