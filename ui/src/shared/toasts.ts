// The toast list: at most three on screen, each removed by its own timer, and
// those already shown taken away when the page changes language.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';

export type ToastKind = 'ok' | 'err';

export interface Toast {
  id: number;
  msg: string;
  kind: ToastKind;
}

export const MAX_TOASTS = 3;

export function toastLifetime(kind: ToastKind): number {
  return kind === 'err' ? 6000 : 2500;
}

/** Appends a toast, keeping only the two newest earlier ones. */
export function pushToast(list: readonly Toast[], toast: Toast): Toast[] {
  return [...list.slice(-(MAX_TOASTS - 1)), toast];
}

/** The list without the refusals up to the id `last` (those made later stay). */
export function withoutRefusals(list: readonly Toast[], last: number): Toast[] {
  return list.filter((item) => item.kind !== 'err' || item.id > last);
}

/**
 * The toasts of a page in `lang`. A toast speaks the language of the moment it
 * was made: once the page turns to another, those already on screen go (a
 * French sentence laid out on an Arabic page reads wrongly); one made with the
 * change itself (its "saved", worded in the new language) stays.
 */
export function useToasts(lang: string): {
  toasts: Toast[];
  toast: (msg: string, kind?: ToastKind) => void;
  /** Takes a toast away before its time. */
  dismiss: (id: number) => void;
  /**
   * Called as a change starts; the function it gives, called once the change
   * succeeded, takes away the refusals on screen when it started: what they
   * refused is now done (a refusal the change itself made stays).
   */
  settled: () => () => void;
} {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const counter = useRef(0);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const shown = useRef({ lang, ids: new Set<number>() });

  // Before the page is painted in the new language.
  useLayoutEffect(() => {
    const before = shown.current;
    if (before.lang !== lang && toasts.some((item) => before.ids.has(item.id))) {
      setToasts((list) => list.filter((item) => !before.ids.has(item.id)));
      return;
    }
    shown.current = { lang, ids: new Set(toasts.map((item) => item.id)) };
  }, [lang, toasts]);

  useEffect(() => {
    const live = timers.current;
    return () => {
      for (const timer of live) clearTimeout(timer);
      live.clear();
    };
  }, []);

  const dismiss = useCallback((id: number) => setToasts((list) => list.filter((item) => item.id !== id)), []);
  const settled = useCallback(() => {
    const last = counter.current;
    return () => setToasts((list) => (list.some((item) => item.kind === 'err' && item.id <= last) ? withoutRefusals(list, last) : list));
  }, []);

  const toast = useCallback(
    (msg: string, kind: ToastKind = 'ok') => {
      counter.current += 1;
      const id = counter.current;
      setToasts((list) => pushToast(list, { id, msg, kind }));
      const timer = setTimeout(() => {
        timers.current.delete(timer);
        dismiss(id);
      }, toastLifetime(kind));
      timers.current.add(timer);
    },
    [dismiss],
  );

  return { toasts, toast, dismiss, settled };
}
