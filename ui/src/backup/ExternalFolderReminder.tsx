// Once a week at most, while no external folder is set, asks the user to
// choose one so that the daily backups also leave the PC.
import { useEffect, useState } from 'react';
import { I18nContext } from '../shared/i18n/I18nContext';
import type { Lang } from '../shared/i18n/messages';
import { translator } from '../shared/i18n/translator';
import type { ToastKind } from '../shared/toasts';
import { useRun } from '../shared/useRun';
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
  const close = () => {
    storeRemind(Date.now());
    setShown(false);
  };

  return (
    // The dialog's own labels (its close button) and its failures follow the language it is given.
    <I18nContext.Provider value={{ lang, t: translator(lang) }}>
      <div dir={lang === 'ar' ? 'rtl' : 'ltr'} lang={lang}>
        <ReminderDialog lang={lang} toast={toast} close={close} />
      </div>
    </I18nContext.Provider>
  );
}

function ReminderDialog({ lang, toast, close }: ExternalFolderReminderProps & { close: () => void }) {
  // The backup that follows the choice runs on after the dialog has closed.
  const { run, busy } = useRun({ toast, changes: false });
  const text = (key: Parameters<typeof reminderText>[1]) => reminderText(lang, key);

  const pick = () =>
    run(async () => {
      const dir = await backupService.pickFolder();
      if (dir === null) return;
      await backupService.setExternal(dir);
      close();
      // Say the backups go to the folder only once a copy has reached it.
      const failed = externalFailedText(await backupService.backupNow(), lang);
      toast(failed ?? text('extDone'), failed === null ? 'ok' : 'err');
    }, null);

  return (
    <Modal title={'💾 ' + text('extTitle')} onClose={close}>
      <p>{text('extText')}</p>
      <div className="form-actions">
        <button type="button" className="btn primary" disabled={busy} onClick={() => void pick()}>
          {'📁 ' + text('extPick')}
        </button>
        <button type="button" className="btn" onClick={close}>
          {text('extLater')}
        </button>
      </div>
    </Modal>
  );
}
