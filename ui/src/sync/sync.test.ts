// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { translator } from '../shared/i18n/translator';
import { installFakeBridge, type FakeBridge } from '../test/fakeBridge';
import { deviceLabel } from './deviceLabel';
import { exportFileName, exportStamp } from './exportName';
import { gunzipBytes, gzipBytes } from './gzip';
import { readLastSync } from './lastSync';
import { errorText } from '../shared/i18n/errorText';
import { syncFiles } from './syncFiles';
import { decode, encode } from '../test/merge/syncDocument';

describe('export file names', () => {
  it.each([
    ['Ferme du Sud', 'Ferme-du-Sud'],
    ['', 'ferme'],
    ['Ferme  Nord / 2', 'Ferme-Nord-2'],
    ['Ferme!', 'Ferme-'],
    ['ضيعة الأمل', 'ضيعة-الأمل'],
    ['مُزرعة', 'م-زرعة'],
    ['a'.repeat(40), 'a'.repeat(30)],
    ['x_y-z', 'x_y-z'],
  ])('%s → %s', (name, base) => {
    expect(exportFileName(name, '20250301-0905')).toBe(`${base}-pc-20250301-0905.morvasync`);
  });

  it('stamps in local time', () => {
    expect(exportStamp(new Date(2025, 2, 1, 9, 5))).toBe('20250301-0905');
  });
});

describe('sync failures in the user language', () => {
  it.each([
    ['OTHER_FARM', 'fr', "Ce fichier vient d'une autre ferme."],
    ['NOT_SYNC_FILE', 'ar', 'هذا ليس ملف مزامنة خاصا بالبرنامج.'],
    ['database not open', 'fr', 'Une erreur est survenue: database not open'],
    [new Error('UPDATE_APP'), 'fr', 'Le fichier vient d\'une version plus récente : mettez à jour le programme sur cet appareil.'],
    [
      'No such file or directory (os error 2)',
      'ar',
      'هذا الملف أو المجلد غير موجود (أو لم يعد موجودا): ربما نُقل أو غُيّر اسمه أو حُذف، أو فُصل القرص. اختره من جديد.\nالتفاصيل: \u2068No such file or directory (os error 2)\u2069',
    ],
  ] as const)('%s in %s', (error, lang, text) => {
    expect(errorText(error, translator(lang))).toBe(text);
  });
});

describe('deviceLabel', () => {
  it.each([
    ['windows', 'PC (Windows)'],
    ['ios', 'iPhone'],
    ['linux', 'PC (Linux)'],
    ['toaster', 'toaster'],
  ])('%s → %s', (device, label) => {
    expect(deviceLabel(device)).toBe(label);
  });
});

describe('syncFiles', () => {
  const filters = [{ name: 'MORVA sync', extensions: ['morvasync'] }];
  let bridge: FakeBridge;
  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers({ toFake: ['Date'] });
    bridge = installFakeBridge();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('exports to the chosen path and notes the UTC time under the farm name, as an import does', async () => {
    vi.setSystemTime(new Date(2025, 2, 1, 23, 59));
    bridge.on('plugin:dialog|save', () => '/tmp/out.morvasync');
    bridge.on('sync_export', () => '3 KB');
    document.documentElement.lang = 'fr';
    await expect(syncFiles.exportFile('')).resolves.toBe('3 KB');
    // The box's buttons speak the page's language.
    const localized = { labels: ['Enregistrer', 'Annuler'], rtl: false };
    expect(bridge.sent.map((r) => r.body)).toEqual([
      { defaultPath: 'ferme-pc-20250301-2359.morvasync', filters, localized },
      { path: '/tmp/out.morvasync' },
    ]);
    expect(bridge.commands()).toEqual(['plugin:dialog|save', 'sync_export']);
    expect(localStorage.getItem('farm.lastSync.')).toBe(`↑ ${new Date(2025, 2, 1, 23, 59).toISOString().slice(0, 16).replace('T', ' ')}`);
  });

  it('gives null and writes nothing when the save dialog is closed', async () => {
    bridge.on('plugin:dialog|save', () => null);
    await expect(syncFiles.exportFile('Nord')).resolves.toBeNull();
    expect(bridge.commands()).toEqual(['plugin:dialog|save']);
    expect(readLastSync('Nord')).toBeNull();
  });

  it('writes no stamp when the export fails, and passes the host error on', async () => {
    bridge.on('plugin:dialog|save', () => '/nowhere/x.morvasync');
    bridge.on('sync_export', () => {
      throw 'No such file or directory (os error 2)';
    });
    await expect(syncFiles.exportFile('Nord')).rejects.toBe('No such file or directory (os error 2)');
    expect(readLastSync('Nord')).toBeNull();
  });

  it('imports and notes the UTC time and the device', async () => {
    vi.setSystemTime(new Date(Date.UTC(2025, 2, 2, 0, 0)));
    bridge.on('sync_import', () => ({
      added: 3, updated: 0, deleted: 0, recorded: 0, renamed: [], farmName: 'Nord', device: 'android', exportedAt: '',
    }));
    await syncFiles.importFile('/f.morvasync', false, 'Nord');
    expect(bridge.sent.map((r) => r.body)).toEqual([{ path: '/f.morvasync', force: false }]);
    expect(readLastSync('Nord')).toBe('↓ 2025-03-02 00:00 (Android)');
  });

  it('picks one file or gives null', async () => {
    bridge.replyJson('/a.morvasync');
    bridge.replyJson(null);
    document.documentElement.lang = 'ar';
    const ar = translator('ar');
    await expect(syncFiles.pickFile()).resolves.toBe('/a.morvasync');
    await expect(syncFiles.pickFile()).resolves.toBeNull();
    expect(bridge.commands()).toEqual(['plugin:dialog|open', 'plugin:dialog|open']);
    expect(bridge.sent[0]?.body).toEqual({
      multiple: false,
      directory: false,
      filters,
      localized: { labels: [ar('openFile'), ar('cancel')], rtl: true },
    });
  });
});

describe('gzip', () => {
  it('round-trips bytes and refuses what is not gzip', async () => {
    const text = new TextEncoder().encode('{"format":"morva-farm-sync"}');
    const packed = await gzipBytes(text);
    expect([packed[0], packed[1]]).toEqual([0x1f, 0x8b]);
    expect(await gunzipBytes(packed)).toEqual(text);
    // The refusal, not its wording: each Node words zlib's complaint its own way.
    await expect(gunzipBytes(text)).rejects.toThrow();
  });
});

describe('decode', () => {
  // Only the whole number 1 is this format; a number above it is a newer one; absent passes.
  it.each([
    ['absent', undefined, null],
    ['1', 1, null],
    ['2', 2, 'UPDATE_APP'],
    ['2.5', 2.5, 'UPDATE_APP'],
    ['"2"', '2', 'NOT_SYNC_FILE'],
    ['0', 0, 'NOT_SYNC_FILE'],
    ['-3', -3, 'NOT_SYNC_FILE'],
    ['0.5', 0.5, 'NOT_SYNC_FILE'],
    ['null', null, 'NOT_SYNC_FILE'],
  ] as const)('formatVersion %s', async (_, formatVersion, refused) => {
    const read = decode(await encode({ format: 'morva-farm-sync', farmId: 'f', ...(formatVersion === undefined ? {} : { formatVersion }) }));
    if (refused) await expect(read).rejects.toThrow(refused);
    else await expect(read).resolves.toMatchObject({ farmId: 'f' });
  });

  // As the text writes it: 1.0 is the number 1, and one past a double's range is above any version.
  it.each([
    ['1.0', null],
    ['10e-1', null],
    ['1e400', 'UPDATE_APP'],
    ['-1e400', 'NOT_SYNC_FILE'],
  ] as const)('formatVersion written %s', async (written, refused) => {
    const text = `{"format":"morva-farm-sync","formatVersion":${written},"farmId":"f"}`;
    const read = decode(await gzipBytes(new TextEncoder().encode(text)));
    if (refused) await expect(read).rejects.toThrow(refused);
    else await expect(read).resolves.toMatchObject({ farmId: 'f' });
  });

  it('cuts the head texts to a farm name at a character boundary, and leaves the identity whole', async () => {
    const farmId = 'f'.repeat(300);
    const doc = await decode(
      await encode({ format: 'morva-farm-sync', farmId, farmName: '😀'.repeat(100), device: 'd'.repeat(5000), exportedAt: 'ok', appVersion: 'v'.repeat(81) }),
    );
    expect(doc).toMatchObject({ farmId, farmName: '😀'.repeat(80), device: 'd'.repeat(80), exportedAt: 'ok', appVersion: 'v'.repeat(80) });
  });
});
