// The external-folder reminder's own texts, apart from the main dictionary.
import type { Lang } from '../shared/i18n/messages';
import { fill } from '../shared/i18n/translator';

export type ReminderKey = 'extTitle' | 'extText' | 'extPick' | 'extLater' | 'extDone';

export const backupReminderTexts: Readonly<Record<Lang, Readonly<Record<ReminderKey, string>>>> = {
  fr: {
    extTitle: 'Sauvegarde hors du PC',
    extText:
      'Si le PC tombe en panne ou est volé, les données sont perdues. Choisissez un dossier sur une clé USB ou Google Drive : le programme y copiera une sauvegarde chaque jour.',
    extPick: 'Choisir un dossier',
    extLater: 'Plus tard',
    extDone: 'OK ✓ les sauvegardes iront aussi dans ce dossier',
  },
  ar: {
    extTitle: 'نسخة احتياطية خارج البيسي',
    extText:
      'إلا خسر البيسي ولا تسرق، غادي تضيع المعطيات. اختار مجلد فـ USB ولا فـ Google Drive، والبرنامج غادي يحط فيه نسخة كل يوم بوحدو.',
    extPick: 'اختار مجلد',
    extLater: 'من بعد',
    extDone: 'تم ✓ النسخ غادي تمشي حتى لهاد المجلد',
  },
};

/** The text of a key, every "{name}" replaced by its value. */
export function reminderText(lang: Lang, key: ReminderKey, values: Readonly<Record<string, string | number>> = {}): string {
  return fill(backupReminderTexts[lang][key], values);
}
