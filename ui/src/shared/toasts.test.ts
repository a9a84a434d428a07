// @vitest-environment happy-dom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { pushToast, toastLifetime, useToasts, withoutRefusals, type Toast } from './toasts';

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

  it('a success takes away the refusals shown before its change began, not those it made', () => {
    const { result } = renderHook(() => useToasts('fr'));
    act(() => result.current.toast('refused', 'err'));
    let settle = () => {};
    act(() => {
      settle = result.current.settled();
    });
    act(() => result.current.toast('the copy failed', 'err'));
    act(() => settle());
    expect(result.current.toasts.map((t) => t.msg)).toEqual(['the copy failed']);
  });

  it('keeps refusals apart from the rest', () => {
    const shown: Toast[] = [
      { id: 1, msg: 'saved', kind: 'ok' },
      { id: 2, msg: 'refused', kind: 'err' },
      { id: 3, msg: 'refused later', kind: 'err' },
    ];
    expect(withoutRefusals(shown, 2).map((t) => t.id)).toEqual([1, 3]);
  });
});
