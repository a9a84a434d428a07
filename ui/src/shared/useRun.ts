// The one way to run an action: one run at a time, then a success toast and a
// data version bump, or the failure worded in a toast or kept for the
// caller's error line (with its details line). A second run while one is
// awaited does nothing. A run may be cancelled, and it outlives its
// component: once that is gone, what the error line would have said comes as
// a toast instead.
import { useCallback, useContext, useEffect, useRef, useState } from 'react';
import { AppContext, type AppContextValue } from './AppContext';
import { errorWords, withDetails, type ErrorWords } from './i18n/errorText';
import { useI18n } from './i18n/I18nContext';

export interface RunOptions {
  /** Where a failure shows: a toast (the default), or `error` for the caller's error line. */
  failure?: 'toast' | 'line';
  /** The user's text of a failure (and its details); `errorWords` in the active language unless given. */
  word?: (error: unknown) => string | ErrorWords;
  /** Whether a success changes the farm's data, so the pages read it again; true unless given. */
  changes?: boolean;
  /** Runs once a failure is shown, while the component lives (a 401 may have signed the user out). */
  afterFailure?: () => unknown;
  /** Where toasts go outside the open farm's layout (the open farm's toasts unless given). */
  toast?: AppContextValue['toast'];
}

export interface Runner {
  /**
   * Runs `action`, handing it the signal that `cancel` aborts; true when it
   * succeeded. `success` is the toast of a success: "saved" unless given, none
   * for null (and none by default for an error line).
   */
  run: (action: (signal: AbortSignal) => Promise<unknown>, success?: string | null) => Promise<boolean>;
  busy: boolean;
  /** The last failure's text for the error line, cleared when a run starts. */
  error: string | null;
  /** The technical words under `error`, or null. */
  details: string | null;
  /** Shows a failure that did not come through `run` (a read when the component opens). */
  fail: (error: unknown) => Promise<void>;
  /** Aborts the signal of the run in progress, if any. */
  cancel: () => void;
}

export function useRun(options: RunOptions = {}): Runner {
  // The farm picker runs before a farm is open: no toasts and no data version there.
  const app = useContext(AppContext);
  const { t } = useI18n();
  const [busy, setBusy] = useState(false);
  const [line, setLine] = useState<ErrorWords | null>(null);
  const running = useRef<AbortController | null>(null);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  // The latest options, app and language, so `run` and `fail` stay the same functions.
  const latest = useRef({ options, app, t });
  latest.current = { options, app, t };
  const toast = useCallback<AppContextValue['toast']>(
    (message, kind) => (latest.current.options.toast ?? latest.current.app?.toast)?.(message, kind),
    [],
  );

  const fail = useCallback(async (failure: unknown) => {
    const { options, t: say } = latest.current;
    console.error(failure);
    const worded = options.word ? options.word(failure) : errorWords(failure, say);
    const words = typeof worded === 'string' ? { text: worded, details: null } : worded;
    if (options.failure === 'line' && mounted.current) {
      setLine(words);
    } else {
      toast(withDetails(words, say), 'err');
    }
    if (!mounted.current) return;
    try {
      await options.afterFailure?.();
    } catch (later) {
      console.error(later);
    }
  }, [toast]);

  const run = useCallback(
    async (action: (signal: AbortSignal) => Promise<unknown>, success?: string | null): Promise<boolean> => {
      if (running.current) return false;
      const controller = new AbortController();
      running.current = controller;
      const { options, app: shell, t: say } = latest.current;
      const toLine = options.failure === 'line';
      setBusy(true);
      if (toLine) setLine(null);
      // A success takes away the refusals shown before it began.
      const settle = shell?.settled?.();
      try {
        await action(controller.signal);
        settle?.();
        const text = success === undefined ? (toLine ? null : say('saved')) : success;
        if (text) toast(text, 'ok');
        if (options.changes ?? true) shell?.changed();
        return true;
      } catch (failure) {
        await fail(failure);
        return false;
      } finally {
        running.current = null;
        if (mounted.current) setBusy(false);
      }
    },
    [fail, toast],
  );

  const cancel = useCallback(() => running.current?.abort(), []);

  return { run, busy, error: line?.text ?? null, details: line?.details ?? null, fail, cancel };
}
