// What a backup made by the user tells the user: a failed external copy is
// an error even though the backup in the data folder was made.
import type { Lang } from '../shared/i18n/messages';
import { externalFailure } from './backupService';

const externalFailedTexts: Readonly<Record<Lang, string>> = {
  fr: 'Sauvegarde faite dans le dossier des sauvegardes, mais la copie vers le dossier externe a échoué : ',
  ar: 'تم حفظ النسخة في مجلد النسخ، لكن نسخها إلى المجلد الخارجي فشل: ',
};

/** The error toast's text when the external copy failed, else null. */
export function externalFailedText(message: string, lang: Lang): string | null {
  const reason = externalFailure(message);
  return reason === null ? null : externalFailedTexts[lang] + reason;
}
