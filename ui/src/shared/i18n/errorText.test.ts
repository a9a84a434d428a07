import { afterEach, describe, expect, it, vi } from 'vitest';
import { DomainError } from '../../data/domainError';
import { syncedTables } from '../../data/syncLayer';
import { invoke } from '../../host/invoke';
import { installFakeBridge } from '../../test/fakeBridge';
import { errorText, errorWords, pathIn } from './errorText';
import { translator } from './translator';

const fr = translator('fr');
const ar = translator('ar');

describe('system failures in the user language', () => {
  it.each([
    ['database or disk is full', 'Le disque est plein : libérez de la place (supprimez des fichiers inutiles, videz la corbeille), puis réessayez.'],
    ['No space left on device (os error 28)', 'Le disque est plein : libérez de la place (supprimez des fichiers inutiles, videz la corbeille), puis réessayez.'],
    ['Read-only file system (os error 30)', "Un dossier du programme n'accepte pas l'écriture (disque protégé ou en lecture seule) : retirez la protection ou choisissez un autre dossier."],
    ["Permission denied: '/media/usb/sauvegardes'", "Le dossier /media/usb/sauvegardes n'accepte pas l'écriture (disque protégé ou en lecture seule) : retirez la protection ou choisissez un autre dossier."],
    // A folder's name with a space is named whole.
    ["Permission denied: '/media/usb/Mes sauvegardes'", "Le dossier /media/usb/Mes sauvegardes n'accepte pas l'écriture (disque protégé ou en lecture seule) : retirez la protection ou choisissez un autre dossier."],
    ['not a farm database: morva.db', "Le fichier de la ferme est abîmé ou n'est pas un fichier de ferme."],
    ['file is not a database', "Le fichier de la ferme est abîmé ou n'est pas un fichier de ferme."],
    ['another copy of Harvel Farm is already using the data folder /home/a/.local/share/harvel', "Harvel Farm est déjà ouvert sur cet ordinateur avec ce dossier : fermez l'autre fenêtre, puis réessayez."],
    ['FOREIGN KEY constraint failed', "Cet élément est lié à un autre qui n'existe plus (supprimé entre-temps). Rechargez la page, puis réessayez."],
    // A sentence of the host without its parts is never cut apart: its reason words it, the sentence whole is the details.
    [
      'restore refused, the farm is unchanged: no safety copy of it could be made; free some space or allow writing in /d/backups (database or disk is full)',
      'Le disque est plein : libérez de la place (supprimez des fichiers inutiles, videz la corbeille), puis réessayez.',
    ],
  ])('%s', (message, text) => {
    expect(errorWords(message, fr)).toEqual({ text, details: message });
    // The details sit in an isolate: a system's text keeps its order (brackets too) on an Arabic line.
    expect(errorText(message, fr)).toBe(`${text}\nDétails: \u2068${message}\u2069`);
    // Arabic has its own sentence, and the same details line.
    const arabic = errorText(new Error(message), ar);
    expect(arabic.endsWith(`\nالتفاصيل: \u2068${message}\u2069`)).toBe(true);
    expect(arabic).toMatch(/[\u0600-\u06ff]/);
  });

  // A folder the host cannot write while it runs (a backup, an import's backup)
  // is named in the sentence, as at start-up; the system's reason is the details.
  it.each([
    ['cannot create or write the folder /home/a/harvel/backups: Permission denied (os error 13)', '/home/a/harvel/backups', 'Permission denied (os error 13)'],
    ['cannot create or write the folder /media/a: b/backups: File exists (os error 17)', '/media/a: b/backups', 'File exists (os error 17)'],
    // A folder's name with a space is named whole.
    ['cannot create or write the folder /home/ali/Mes sauvegardes: Read-only file system (os error 30)', '/home/ali/Mes sauvegardes', 'Read-only file system (os error 30)'],
  ])('%s names its folder', (message, folder, reason) => {
    const named = `\u2066${folder}\u2069`;
    expect(errorWords(new Error(message), fr)).toEqual({
      text: `Harvel Farm ne peut pas créer le dossier ${named} ni y écrire : vérifiez que le disque est branché, qu'il n'est ni plein ni en lecture seule et que vous avez le droit d'écrire dans ce dossier, puis réessayez.`,
      details: reason,
    });
    expect(errorText(message, ar)).toBe(
      `تعذّر على Harvel Farm إنشاء المجلد ${named} أو الكتابة فيه: تأكد أن القرص موصول وأنه غير ممتلئ وليس للقراءة فقط، وأن لك حق الكتابة في هذا المجلد، ثم أعد المحاولة.\nالتفاصيل: \u2068${reason}\u2069`,
    );
  });

  // The system's failures by their number, as the host words them ("<text> (os error N)"),
  // alone or inside a host text; a number of no usual case keeps the generic text.
  it.each([
    ['No such file or directory (os error 2)', 'sysErr_notFound'],
    ['Not a directory (os error 20)', 'sysErr_notFound'],
    ['Permission denied (os error 13)', 'sysErr_denied'],
    ['Operation not permitted (os error 1)', 'sysErr_denied'],
    ['No space left on device (os error 28)', 'sysErr_diskFull'],
    ['Disk quota exceeded (os error 122)', 'sysErr_diskFull'],
    ['Read-only file system (os error 30)', 'sysErr_readOnlyAny'],
    ['File exists (os error 17)', 'sysErr_exists'],
    ['Input/output error (os error 5)', 'sysErr_io'],
    ['cannot replace /d/farms.json: No such file or directory (os error 2)', 'sysErr_notFound'],
  ])('%s reads as %s', (message, key) => {
    for (const t of [fr, ar]) {
      expect(t(key)).not.toBe(key);
      expect(errorWords(message, t)).toEqual({ text: t(key), details: message });
    }
  });

  // The path ends at the reason after it, never at a space of a folder's name.
  it.each([
    ['cannot create or write the folder /home/ali/Mes sauvegardes: Read-only file system (os error 30)', '/home/ali/Mes sauvegardes'],
    ["Permission denied: '/media/usb/Mes sauvegardes'", '/media/usb/Mes sauvegardes'],
    ['allow writing in /d/Mes sauvegardes (database or disk is full)', '/d/Mes sauvegardes'],
    ['/b/Mes sauvegardes/morva-x.db (external failed: Permission denied (os error 13))', '/b/Mes sauvegardes/morva-x.db'],
    ['cannot replace /home/ali/Copie (2)/farms.json: Read-only file system (os error 30)', '/home/ali/Copie (2)/farms.json'],
    ['attempt to write a readonly database: /home/ali/Mes fermes/morva.db', '/home/ali/Mes fermes/morva.db'],
    ['Input/output error (os error 5)', ''],
    ['Read-only file system (os error 30)', ''],
  ])('%s names %j', (message, path) => {
    expect(pathIn(message)).toBe(path);
  });

  it.each(['Too many open files (os error 24)', 'Broken pipe (os error 32)'])('%s keeps the generic text', (message) => {
    expect(errorWords(message, fr)).toEqual({ text: `Une erreur est survenue: ${message}`, details: null });
  });

  // The host's own words that the sentence says in full are no details of use.
  it.each([
    ['farm file missing: farm-2.db', 'Le fichier de la ferme (farm-2.db) est introuvable.', 'ملف الضيعة (farm-2.db) غير موجود.'],
    ['farm file empty: farm-2.db', 'Le fichier de la ferme (farm-2.db) est vide.', 'ملف الضيعة (farm-2.db) فارغ.'],
    [
      'this backup no longer exists',
      "Cette sauvegarde n'existe plus : elle a peut-être été supprimée depuis l'affichage de la liste. Choisissez-en une autre dans la liste.",
      'هذه النسخة الاحتياطية لم تعد موجودة: ربما حُذفت بعد عرض القائمة. اختر نسخة أخرى من القائمة.',
    ],
  ])('%s has no details line', (message, inFrench, inArabic) => {
    expect(errorText(message, fr)).toBe(inFrench);
    expect(errorText(new Error(message), ar)).toBe(inArabic);
  });

  it('leaves every other failure to the generic text', () => {
    expect(errorText('UNIQUE constraint failed: animals.code', fr)).toBe('Une erreur est survenue: UNIQUE constraint failed: animals.code');
    expect(errorText('no such table: x', fr)).toBe('Une erreur est survenue: no such table: x');
  });
});

/** A failure as the site client raises it: a code, and technical words if any. */
const siteFailure = (code: string, details: string | null = null) => Object.assign(new Error(code), { code, details });

describe('a sync file refused for a value no form would store', () => {
  const prefix = 'NOT_SYNC_FILE: a value no form would store, in ';
  it.each<[string, string, string, string]>([
    [
      'naming the table in the farmer\'s words',
      `${prefix}expenses`,
      "Ce fichier de synchronisation porte une valeur qu'aucun formulaire n'enregistre, dans les dépenses : rien n'a été importé.",
      'يحمل ملف المزامنة هذا قيمة لا تحفظها أي استمارة، في المصاريف: لم يُستورد أي شيء.',
    ],
    [
      "naming the table and the animal's code",
      `${prefix}animals: S-0002`,
      "Ce fichier de synchronisation porte une valeur qu'aucun formulaire n'enregistre, dans le troupeau (numéro \u2068S-0002\u2069) : rien n'a été importé.",
      'يحمل ملف المزامنة هذا قيمة لا تحفظها أي استمارة، في القطيع (الرقم \u2068S-0002\u2069): لم يُستورد أي شيء.',
    ],
    [
      'naming a table no dictionary knows as it came',
      `${prefix}sheep_notes`,
      "Ce fichier de synchronisation porte une valeur qu'aucun formulaire n'enregistre, dans \u2068sheep_notes\u2069 : rien n'a été importé.",
      'يحمل ملف المزامنة هذا قيمة لا تحفظها أي استمارة، في \u2068sheep_notes\u2069: لم يُستورد أي شيء.',
    ],
  ])('%s, in both languages and without the host text', (_name, message, inFrench, inArabic) => {
    expect(errorWords(message, fr)).toEqual({ text: inFrench, details: null });
    expect(errorWords(new Error(message), ar)).toEqual({ text: inArabic, details: null });
  });

  it('has words for every table a sync file carries, in both languages', () => {
    for (const table of ['settings', ...syncedTables]) {
      for (const t of [fr, ar]) expect(errorWords(`${prefix}${table}`, t).text, table).not.toContain('\u2068');
    }
  });
});

describe('codes in the user language', () => {
  const long = 'Le serveur refuse : '.repeat(30);
  it.each<[string, unknown, string, string | null]>([
    ['a domain code', new DomainError('bad_amount'), 'Montant invalide', null],
    ['a sync code from the host', 'OTHER_FARM', "Ce fichier vient d'une autre ferme.", null],
    ['a sync code in an Error', new Error('UPDATE_APP'), "Le fichier vient d'une version plus récente : mettez à jour le programme sur cet appareil.", null],
    ['work the host stopped at its time bound', 'TOO_LONG', "L'opération a pris trop de temps et a été arrêtée : rien n'a été modifié.", null],
    ['the site sync stopped at the host\'s time bound', siteFailure('TOO_LONG'), "L'opération a pris trop de temps et a été arrêtée : rien n'a été modifié.", null],
    ['a site copy the host cannot read', siteFailure('SITE_COPY_DAMAGED'), 'La copie sur le site est endommagée.', null],
    ['the same code from the site reads as the site\'s', siteFailure('UPDATE_APP'), 'Mettez le programme à jour.', null],
    // A bare code tells the farmer nothing his sentence does not: no details line.
    ['a site code, no bare code under it', siteFailure('INTERNAL'), 'Le site a rencontré une erreur interne. Réessayez plus tard.', null],
    ['no answer from the site', siteFailure('NETWORK'), "Pas d'internet ou le site ne répond pas. Réessayez plus tard.", null],
    ['CONFLICT after the retries', siteFailure('CONFLICT'), 'Un autre appareil synchronisait cette ferme au même moment. Réessayez dans un instant.', null],
    ['a site code with its own details', siteFailure('WEB_PAGE', '<html>'), 'Le site a répondu par une page web, pas par le site de la ferme : vérifiez la connexion.', '<html>'],
    ['a server failure', siteFailure('HTTP_502'), 'Le site est en panne pour le moment (erreur 502). Réessayez plus tard.', null],
    ['a refused request', siteFailure('HTTP_418'), 'Le site a refusé la demande (erreur 418).', null],
    ['a refused request with the site\'s words', siteFailure('HTTP_418', 'teapot'), 'Le site a refusé la demande (erreur 418).', 'teapot'],
    ['silence after the request left', siteFailure('TIMEOUT'), "Le site n'a pas répondu à temps. La prochaine synchronisation vérifiera ce qu'il a reçu.", null],
    ['a site\'s own text, as it came', siteFailure('Compte en révision'), 'Compte en révision', null],
    ['a site\'s own text cut to 200 characters', siteFailure(long), `${long.slice(0, 200)}…`, null],
    ['a name every object has is no code of the dictionary', siteFailure('toString'), 'toString', null],
    ['a domain code no dictionary knows', { code: 'no_such_code', message: 'no_such_code' }, 'Une erreur est survenue: no_such_code', null],
  ])('%s', (_name, failure, text, details) => {
    expect(errorWords(failure, fr)).toEqual({ text, details });
  });

  it('has every site text in Arabic too', () => {
    expect(errorWords(siteFailure('HTTP_503'), ar).text).toBe('الموقع معطل حاليا (خطأ 503). أعد المحاولة لاحقا.');
    expect(errorWords(siteFailure('TIMEOUT'), ar).text).not.toMatch(/إنترنت/);
  });
});

// The restore refused for want of a safety copy, its reason holding brackets of its own:
// the sentence names the folder alone (isolated on an Arabic line), the reason whole is the details.
describe('a failure the host tells in parts', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });
  const folder = '/home/ali/Mes sauvegardes';
  const reason = 'No space left on device (os error 28)';
  const sentence = `restore refused, the farm is unchanged: no safety copy of it could be made; free some space or allow writing in ${folder} (${reason})`;
  it.each([
    [
      fr,
      "Restauration annulée, la ferme n'a pas changé : impossible d'en faire d'abord une copie de sécurité. Libérez de la place ou autorisez l'écriture dans \u2066/home/ali/Mes sauvegardes\u2069, puis réessayez.\nDétails: \u2068No space left on device (os error 28)\u2069",
    ],
    [
      ar,
      'أُلغي الاسترجاع ولم تتغير الضيعة: تعذّر أخذ نسخة أمان منها أولا. حرّر بعض المساحة أو اسمح بالكتابة في \u2066/home/ali/Mes sauvegardes\u2069 ثم أعد المحاولة.\nالتفاصيل: \u2068No space left on device (os error 28)\u2069',
    ],
  ])('reads whole (%#)', async (t, words) => {
    const bridge = installFakeBridge();
    bridge.reply({
      status: 500,
      body: JSON.stringify(sentence),
      headers: { 'x-error-parts': JSON.stringify({ code: 'restore_no_copy', path: folder, reason }) },
    });
    const failure: unknown = await invoke('restore_backup', { path: '/x.db' }).catch((error: unknown) => error);
    expect(errorText(failure, t)).toBe(words);
    // The message is still the host's sentence, for whatever reads it as text.
    expect(String((failure as Error).message)).toBe(sentence);
  });
});

