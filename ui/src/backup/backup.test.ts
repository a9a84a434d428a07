import { describe, expect, it } from 'vitest';
import { externalFailedText } from './backupOutcome';
import { externalFailure } from './backupService';
import { sizeKb } from './backupSize';
import { reminderText } from './reminderTexts';
import { REMIND_EVERY_MS, reminderDue } from './reminderTiming';

describe('sizeKb', () => {
  it.each([
    [1, '1 KB'],
    [512, '1 KB'],
    [1024, '1 KB'],
    [1025, '2 KB'],
    [2048, '2 KB'],
    [2049, '3 KB'],
  ])('%i bytes show as %s', (bytes, text) => {
    expect(sizeKb(bytes)).toBe(text);
  });
});

describe('reminderDue', () => {
  const now = 1_800_000_000_000;
  it.each([
    ['never closed', null, true],
    ['closed a week ago to the millisecond', String(now - REMIND_EVERY_MS), true],
    ['closed eight days ago', String(now - 8 * 86_400_000), true],
    ['closed one millisecond short of a week ago', String(now - REMIND_EVERY_MS + 1), false],
    ['closed an hour ago', String(now - 3_600_000), false],
    ['an unreadable stored time', 'soon', true],
  ])('%s: %s', (_, stored, due) => {
    expect(reminderDue(stored, now)).toBe(due);
  });
});

describe('the outcome of backup_now', () => {
  it.each([
    ['/data/backups/morva-a-manual.db', null],
    ['/data/backups/morva-a-manual.db + external', null],
    ['/data/backups/morva-a-manual.db (external failed: Permission denied (os error 13))', 'Permission denied (os error 13)'],
  ])('%s', (message, reason) => {
    expect(externalFailure(message)).toBe(reason);
  });

  it('names the reason in the error toast, as typed', () => {
    expect(externalFailedText('/b/x.db (external failed: No space $& left)', 'fr')).toBe(
      'Sauvegarde faite dans le dossier des sauvegardes, mais la copie vers le dossier externe a échoué : No space $& left',
    );
    expect(externalFailedText('/b/x.db + external', 'ar')).toBeNull();
  });
});

describe('backupReminderTexts', () => {
  it('gives each text in each language, with no placeholder left', () => {
    expect(reminderText('fr', 'extLater')).toBe('Plus tard');
    expect(reminderText('ar', 'extPick')).toBe('اختار مجلد');
    for (const lang of ['ar', 'fr'] as const)
      for (const key of ['extTitle', 'extText', 'extPick', 'extLater', 'extDone'] as const) {
        expect(reminderText(lang, key)).not.toMatch(/\{\w+\}/);
      }
  });
});
