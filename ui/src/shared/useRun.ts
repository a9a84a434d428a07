// The one way to run an action: one run at a time, then a success toast and a
// data version bump, or the failure worded in a toast or kept for the
// caller's error line. A second run while one is awaited does nothing.
import { useCallback, useContext, useRef, useState } from 'react';
import { AppContext } from './AppContext';
import { errorText } from './i18n/errorText';
import { useI18n } from './i18n/I18nContext';

export interface RunOptions {
  /** Where a failure shows: a toast (the default), or `error` for the caller's error line. */
  failure?: 'toast' | 'line';
  /** The user's text of a failure; `errorText` in the active language unless given. */
  word?: (error: unknown) => string;
  /** Whether a success changes the farm's data, so the pages read it again; true unless given. */
  changes?: boolean;
  /** Runs once a failure is shown (a 401 may have signed the user out: read the account again). */
  afterFailure?: () => unknown;
}

export interface Runner {
  /**
   * Runs `action`; true when it succeeded. `success` is the toast of a success:
   * "saved" unless given, none for null (and none by default for an error line).
   */
  run: (action: () => Promise<unknown>, success?: string | null) => Promise<boolean>;
  busy: boolean;
  /** The last failure's text for the error line, cleared when a run starts. */
  error: string | null;
  /** Shows a failure that did not come through `run` (a read when the component opens). */
  fail: (error: unknown) => Promise<void>;
}

export function useRun(options: RunOptions = {}): Runner {
  // The farm picker runs before a farm is open: no toasts and no data version there.
  const app = useContext(AppContext);
  const { t } = useI18n();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const running = useRef(false);
  // The latest options, app and language, so `run` and `fail` stay the same functions.
  const latest = useRef({ options, app, t });
  latest.current = { options, app, t };

  const fail = useCallback(
    async (failure: unknown) => {
      const { options, app: shell, t: say } = latest.current;
      console.error(failure);
      const text = options.word ? options.word(failure) : errorText(failure, say);
      if (options.failure === 'line') setError(text);
      else shell?.toast(text, 'err');
      try {
        await options.afterFailure?.();
      } catch (later) {
        console.error(later);
      }
    },
    [],
  );

  const run = useCallback(
    async (action: () => Promise<unknown>, success?: string | null): Promise<boolean> => {
      if (running.current) return false;
      running.current = true;
      const { options, app: shell, t: say } = latest.current;
      const line = options.failure === 'line';
      setBusy(true);
      if (line) setError(null);
      try {
        await action();
        const text = success === undefined ? (line ? null : say('saved')) : success;
        if (text) shell?.toast(text, 'ok');
        if (options.changes ?? true) shell?.changed();
        return true;
      } catch (failure) {
        await fail(failure);
        return false;
      } finally {
        running.current = false;
        setBusy(false);
      }
    },
    [fail],
  );

  return { run, busy, error, fail };
}
