// Runs one change at a time: a success toast, a data version bump, or the
// translated error toast. A second run while one is awaited does nothing.
import { useCallback, useRef, useState } from 'react';
import { useApp } from './AppContext';
import { errorText } from './i18n/errorText';
import { useI18n } from './i18n/I18nContext';

export interface Runner {
  run: (action: () => Promise<unknown>, success?: string | null) => Promise<boolean>;
  busy: boolean;
}

export function useRun(): Runner {
  const { toast, changed } = useApp();
  const { t } = useI18n();
  const [busy, setBusy] = useState(false);
  const running = useRef(false);

  const run = useCallback(
    async (action: () => Promise<unknown>, success?: string | null): Promise<boolean> => {
      if (running.current) return false;
      running.current = true;
      setBusy(true);
      try {
        await action();
        const text = success === undefined ? t('saved') : success;
        if (text) toast(text, 'ok');
        changed();
        return true;
      } catch (error) {
        console.error(error);
        toast(errorText(error, t), 'err');
        return false;
      } finally {
        running.current = false;
        setBusy(false);
      }
    },
    [toast, changed, t],
  );

  return { run, busy };
}
