import { describe, expect, it } from 'vitest';
import { pushToast, toastLifetime, withoutRefusals, type Toast } from './toasts';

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

  const shown: Toast[] = [
    { id: 1, msg: 'saved', kind: 'ok' },
    { id: 2, msg: 'refused', kind: 'err' },
  ];
  it.each([
    ['a success takes the refusals away', { id: 3, msg: 'saved', kind: 'ok' }, [1, 3]],
    ['a refusal keeps what is on screen', { id: 3, msg: 'refused again', kind: 'err' }, [1, 2, 3]],
  ] as const)('%s', (_case, toast, ids) => {
    expect(pushToast(shown, toast).map((t) => t.id)).toEqual(ids);
  });

  it('a success with no toast of its own leaves only the other messages', () => {
    expect(withoutRefusals(shown).map((t) => t.id)).toEqual([1]);
  });
});
