// The toast list: at most three on screen, each removed by its own timer.
import { useCallback, useEffect, useRef, useState } from 'react';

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

export function useToasts(): { toasts: Toast[]; toast: (msg: string, kind?: ToastKind) => void } {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const counter = useRef(0);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const live = timers.current;
    return () => {
      for (const timer of live) clearTimeout(timer);
      live.clear();
    };
  }, []);

  const toast = useCallback((msg: string, kind: ToastKind = 'ok') => {
    counter.current += 1;
    const id = counter.current;
    setToasts((list) => pushToast(list, { id, msg, kind }));
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setToasts((list) => list.filter((item) => item.id !== id));
    }, toastLifetime(kind));
    timers.current.add(timer);
  }, []);

  return { toasts, toast };
}
