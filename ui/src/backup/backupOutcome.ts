// What a backup made by the user tells the user: a failed external copy is
// an error even though the backup in the data folder was made.
import type { T } from '../app/i18n/translator';
import { externalFailure } from './backupService';

/** The error toast's text when the external copy failed, else null. */
export function externalFailedText(message: string, t: T): string | null {
  const reason = externalFailure(message);
  return reason === null ? null : t('backupExternalFailed').replace('{reason}', () => reason);
}
