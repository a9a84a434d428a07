// @vitest-environment happy-dom
// The one action hook: what a success and a failure show, in a toast or the
// error line, and a second run while one is awaited.
import { act, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { DomainError } from '../data/domainError';
import { AppContext, type AppContextValue } from './AppContext';
import { I18nContext } from './i18n/I18nContext';
import { translator } from './i18n/translator';
import { useRun, type RunOptions } from './useRun';

let toast: ReturnType<typeof vi.fn<AppContextValue['toast']>>;
let changed: ReturnType<typeof vi.fn<() => void>>;

beforeEach(() => {
  toast = vi.fn<AppContextValue['toast']>();
  changed = vi.fn<() => void>();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => vi.restoreAllMocks());

function runner(options?: RunOptions, inFarm = true) {
  const app = { toast, changed } as unknown as AppContextValue;
  const wrapper = ({ children }: { children: ReactNode }) => (
    <AppContext.Provider value={inFarm ? app : null}>
      <I18nContext.Provider value={{ lang: 'fr', t: translator('fr') }}>{children}</I18nContext.Provider>
    </AppContext.Provider>
  );
  return renderHook(() => useRun(options), { wrapper }).result;
}

const refused = () => Promise.reject(new DomainError('bad_amount'));

it.each<[string, RunOptions | undefined, () => Promise<unknown>, string | null | undefined, unknown[][], number, string | null]>([
  ['a success says "saved" and moves the data on', undefined, async () => {}, undefined, [['Enregistré', 'ok']], 1, null],
  ['a success with its own text', undefined, async () => {}, 'Vendu', [['Vendu', 'ok']], 1, null],
  ['a success with no text', undefined, async () => {}, null, [], 1, null],
  ['a success that changes nothing', { changes: false }, async () => {}, undefined, [['Enregistré', 'ok']], 0, null],
  ['a failure as a toast', undefined, refused, undefined, [['Montant invalide', 'err']], 0, null],
  ['a failure in its own words', { word: () => 'Hors ligne' }, refused, undefined, [['Hors ligne', 'err']], 0, null],
  [
    'a system failure as a toast, its words isolated on the details line',
    undefined,
    () => Promise.reject('No such file or directory (os error 2)'),
    undefined,
    [[`${translator('fr')('sysErr_notFound')}\nDétails: \u2068No such file or directory (os error 2)\u2069`, 'err']],
    0,
    null,
  ],
  ['a failure on the error line', { failure: 'line' }, refused, undefined, [], 0, 'Montant invalide'],
  ['a success with an error line says nothing', { failure: 'line', changes: false }, async () => {}, undefined, [], 0, null],
])('%s', async (_name, options, action, success, toasts, changes, line) => {
  const result = runner(options);
  let done = false;
  await act(async () => {
    done = await result.current.run(action, success);
  });
  expect(done).toBe(toasts.every(([, kind]) => kind !== 'err') && line === null);
  expect(toast.mock.calls).toEqual(toasts);
  expect(changed).toHaveBeenCalledTimes(changes);
  expect(result.current.error).toBe(line);
  expect(result.current.busy).toBe(false);
});

it('clears the error line when the next run starts, and runs the step after a failure', async () => {
  const afterFailure = vi.fn();
  const result = runner({ failure: 'line', afterFailure }, false);
  await act(() => result.current.run(refused));
  expect(result.current.error).toBe('Montant invalide');
  expect(afterFailure).toHaveBeenCalledTimes(1);
  await act(() => result.current.run(async () => {}));
  expect(result.current.error).toBeNull();
  expect(afterFailure).toHaveBeenCalledTimes(1);
});

it('ignores a second run while the first is awaited', async () => {
  const result = runner();
  let finish = () => {};
  const first = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
  const second = vi.fn(async () => {});
  let started!: Promise<boolean>;
  act(() => {
    started = result.current.run(first);
  });
  expect(result.current.busy).toBe(true);
  await act(async () => expect(await result.current.run(second)).toBe(false));
  expect(second).not.toHaveBeenCalled();
  await act(async () => {
    finish();
    expect(await started).toBe(true);
  });
  expect(result.current.busy).toBe(false);
});

it('cancels the run in progress through the signal it was handed', async () => {
  const result = runner({ failure: 'line' });
  let started!: Promise<boolean>;
  act(() => {
    started = result.current.run(
      (signal) => new Promise((_resolve, reject) => signal.addEventListener('abort', () => reject(new Error('CANCELLED')))),
    );
  });
  expect(result.current.busy).toBe(true);
  await act(async () => {
    result.current.cancel();
    expect(await started).toBe(false);
  });
  expect(result.current.busy).toBe(false);
  expect(result.current.error).toBe("Annulé : rien n'a changé, ni ici ni sur le site.");
});

it.each<[string, unknown, string, string | null]>([
  ['a host failure keeps its words below', 'database or disk is full', 'Le disque est plein : libérez de la place (supprimez des fichiers inutiles, videz la corbeille), puis réessayez.', 'database or disk is full'],
  ['a site code alone has no details', Object.assign(new Error('HTTP_502'), { code: 'HTTP_502', details: null }), 'Le site est en panne pour le moment (erreur 502). Réessayez plus tard.', null],
  ['a site code keeps its own words below', Object.assign(new Error('WEB_PAGE'), { code: 'WEB_PAGE', details: '<html>' }), 'Le site a répondu par une page web, pas par le site de la ferme : vérifiez la connexion.', '<html>'],
  ['a domain code has no details', new DomainError('bad_amount'), 'Montant invalide', null],
])('puts the details of a failure on a line of their own: %s', async (_name, failure, error, details) => {
  const result = runner({ failure: 'line' });
  await act(() => result.current.run(() => Promise.reject(failure)));
  expect([result.current.error, result.current.details]).toEqual([error, details]);
});

it('outlives its component: a failure after it has gone comes as a toast, and nothing reads into it', async () => {
  const afterFailure = vi.fn();
  const app = { toast, changed } as unknown as AppContextValue;
  const wrapper = ({ children }: { children: ReactNode }) => (
    <AppContext.Provider value={app}>
      <I18nContext.Provider value={{ lang: 'fr', t: translator('fr') }}>{children}</I18nContext.Provider>
    </AppContext.Provider>
  );
  const { result, unmount } = renderHook(() => useRun({ failure: 'line', afterFailure }), { wrapper });
  let fail = (_error: unknown) => {};
  let started!: Promise<boolean>;
  act(() => {
    started = result.current.run(() => new Promise((_resolve, reject) => (fail = reject)));
  });
  unmount();
  fail(new DomainError('bad_amount'));
  expect(await started).toBe(false);
  expect(toast.mock.calls).toEqual([['Montant invalide', 'err']]);
  expect(afterFailure).not.toHaveBeenCalled();
});

it('sends its toasts where it is told, outside the open farm', async () => {
  const own = vi.fn();
  const result = runner({ toast: own }, false);
  await act(() => result.current.run(refused));
  expect(own.mock.calls).toEqual([['Montant invalide', 'err']]);
  expect(toast).not.toHaveBeenCalled();
});
