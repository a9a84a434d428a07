import { describe, expect, it } from 'vitest';
import { errorText, systemErrorText } from './errorText';
import { translator } from './translator';

const fr = translator('fr');
const ar = translator('ar');

describe('system failures in the user language', () => {
  it.each([
    ['database or disk is full', 'Le disque est plein : libérez de la place (supprimez des fichiers inutiles, videz la corbeille), puis réessayez.'],
    ['No space left on device (os error 28)', 'Le disque est plein : libérez de la place (supprimez des fichiers inutiles, videz la corbeille), puis réessayez.'],
    ['Read-only file system (os error 30)', "Un dossier du programme n'accepte pas l'écriture (disque protégé ou en lecture seule) : retirez la protection ou choisissez un autre dossier."],
    ["Permission denied: '/media/usb/sauvegardes'", "Le dossier /media/usb/sauvegardes n'accepte pas l'écriture (disque protégé ou en lecture seule) : retirez la protection ou choisissez un autre dossier."],
    ['farm file missing: morva.db', 'Le fichier de la ferme (morva.db) est introuvable.'],
    ['farm file empty: farm-2.db', 'Le fichier de la ferme (farm-2.db) est vide.'],
    ['not a farm database: morva.db', "Le fichier de la ferme est abîmé ou n'est pas un fichier de ferme."],
    ['file is not a database', "Le fichier de la ferme est abîmé ou n'est pas un fichier de ferme."],
    ['another copy of Harvel Farm is already using the data folder /home/a/.local/share/harvel', "Harvel Farm est déjà ouvert sur cet ordinateur avec ce dossier : fermez l'autre fenêtre, puis réessayez."],
    ['FOREIGN KEY constraint failed', "Cet élément est lié à un autre qui n'existe plus (supprimé entre-temps). Rechargez la page, puis réessayez."],
    [
      'restore refused, the farm is unchanged: no safety copy of it could be made; free some space or allow writing in /d/backups (database or disk is full)',
      "Restauration annulée, la ferme n'a pas changé : impossible d'en faire d'abord une copie de sécurité. Libérez de la place ou autorisez l'écriture dans /d/backups, puis réessayez.",
    ],
  ])('%s', (message, text) => {
    expect(systemErrorText(message, fr)).toBe(`${text}\nDétails: ${message}`);
    expect(errorText(message, fr)).toBe(`${text}\nDétails: ${message}`);
    // Arabic has its own sentence, and the same details line.
    const arabic = systemErrorText(new Error(message), ar)!;
    expect(arabic.endsWith(`\nالتفاصيل: ${message}`)).toBe(true);
    expect(arabic).toMatch(/[\u0600-\u06ff]/);
  });

  it('leaves every other failure to the generic text', () => {
    expect(systemErrorText('UNIQUE constraint failed: animals.code', fr)).toBeNull();
    expect(errorText('no such table: x', fr)).toBe('Une erreur est survenue: no such table: x');
  });
});
