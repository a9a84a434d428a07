// Once a week at most, while no external folder is set, asks the user to
// choose one so that the daily backups also leave the PC.
import { useEffect, useState } from 'react';
import { errorText } from '../shared/i18n/errorText';
import { I18nContext } from '../shared/i18n/I18nContext';
import type { Lang } from '../shared/i18n/messages';
import { translator } from '../shared/i18n/translator';
import type { ToastKind } from '../shared/toasts';
import { Modal } from '../shared/widgets/Modal';
import { externalFailedText } from './backupOutcome';
import { backupService } from './backupService';
import { reminderText } from './reminderTexts';
import { REMIND_DELAY_MS, needsExternal, readRemind, reminderDue, storeRemind } from './reminderTiming';

export interface ExternalFolderReminderProps {
  lang: Lang;
  toast: (msg: string, kind?: ToastKind) => void;
}

export function ExternalFolderReminder({ lang, toast }: ExternalFolderReminderProps) {
  const [shown, setShown] = useState(false);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!reminderDue(readRemind(), Date.now())) return;
    let live = true;
    const timer = setTimeout(() => {
      backupService.paths().then(
        (paths) => {
          if (live && needsExternal(paths?.externalDir)) setShown(true);
        },
        (error: unknown) => console.error(error),
      );
    }, REMIND_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, []);

  if (!shown) return null;
  const text = (key: Parameters<typeof reminderText>[1]) => reminderText(lang, key);

  const close = () => {
    storeRemind(Date.now());
    setShown(false);
  };

  const t = translator(lang);

  const pick = async () => {
    const dir = await backupService.pickFolder();
    if (dir === null) return;
    try {
      await backupService.setExternal(dir);
    } catch (error) {
      toast(errorText(error, t), 'err');
      return;
    }
    close();
    // Say the backups go to the folder only once a copy has reached it.
    try {
      const failed = externalFailedText(await backupService.backupNow(), lang);
      toast(failed ?? text('extDone'), failed === null ? 'ok' : 'err');
    } catch (error) {
      toast(errorText(error, t), 'err');
    }
  };

  return (
    // The dialog's own labels (its close button) follow the language it is given.
    <I18nContext.Provider value={{ lang, t }}>
      <div dir={lang === 'ar' ? 'rtl' : 'ltr'} lang={lang}>
        <Modal title={'💾 ' + text('extTitle')} onClose={close}>
          <p>{text('extText')}</p>
          <div className="form-actions">
            <button
              type="button"
              className="btn primary"
              disabled={busy}
              onClick={() => {
                setBusy(true);
                pick()
                  .catch((error: unknown) => console.error(error))
                  .finally(() => setBusy(false));
              }}
            >
              {'📁 ' + text('extPick')}
            </button>
            <button type="button" className="btn" onClick={close}>
              {text('extLater')}
            </button>
          </div>
        </Modal>
      </div>
    </I18nContext.Provider>
  );
}
