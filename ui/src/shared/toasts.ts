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

/**
 * Appends a toast, keeping only the two newest earlier ones. A success takes
 * the refusals on screen away: they spoke of what is now done.
 */
export function pushToast(list: readonly Toast[], toast: Toast): Toast[] {
  const kept = toast.kind === 'ok' ? list.filter((item) => item.kind !== 'err') : list;
  return [...kept.slice(-(MAX_TOASTS - 1)), toast];
}

/** The list without its refusals. */
export function withoutRefusals(list: readonly Toast[]): Toast[] {
  return list.filter((item) => item.kind !== 'err');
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
  /** Takes the refusals away: what they refused has now succeeded. */
  settled: () => void;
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
  const settled = useCallback(() => setToasts((list) => (list.some((item) => item.kind === 'err') ? withoutRefusals(list) : list)), []);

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
