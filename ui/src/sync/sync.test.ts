// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const host = vi.hoisted(() => ({
  invoke: vi.fn(),
  saveDialog: vi.fn(),
  openDialog: vi.fn(),
}));
vi.mock('../app/host', () => host);

import { translator } from '../app/i18n/translator';
import { deviceLabel } from './deviceLabel';
import { exportFileName, exportStamp } from './exportName';
import { gunzipBytes, gzipBytes } from './gzip';
import { readLastSync } from './lastSync';
import { syncErrorText } from './syncErrorText';
import { syncFiles } from './syncFiles';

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

describe('syncErrorText', () => {
  it.each([
    ['OTHER_FARM', 'fr', "Ce fichier vient d'une autre ferme."],
    ['NOT_SYNC_FILE', 'ar', 'هذا ليس ملف مزامنة خاصا بالبرنامج.'],
    ['database not open', 'fr', 'database not open'],
    [new Error('UPDATE_APP'), 'fr', 'Le fichier vient d\'une version plus récente : mettez à jour le programme sur cet appareil.'],
    ['No such file or directory (os error 2)', 'ar', 'No such file or directory (os error 2)'],
  ] as const)('%s in %s', (error, lang, text) => {
    expect(syncErrorText(error, translator(lang))).toBe(text);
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
  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers({ toFake: ['Date'] });
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.resetAllMocks();
  });

  it('exports to the chosen path and notes the local stamp under the farm name', async () => {
    vi.setSystemTime(new Date(2025, 2, 1, 23, 59));
    host.saveDialog.mockResolvedValue('/tmp/out.morvasync');
    host.invoke.mockResolvedValue('3 KB');
    await expect(syncFiles.exportFile('')).resolves.toBe('3 KB');
    expect(host.saveDialog).toHaveBeenCalledWith({
      defaultPath: 'ferme-pc-20250301-2359.morvasync',
      filters: [{ name: 'MORVA sync', extensions: ['morvasync'] }],
    });
    expect(host.invoke).toHaveBeenCalledWith('sync_export', { path: '/tmp/out.morvasync' });
    expect(localStorage.getItem('farm.lastSync.')).toBe('↑ 20250301-2359');
  });

  it('gives null and writes nothing when the save dialog is closed', async () => {
    host.saveDialog.mockResolvedValue(null);
    await expect(syncFiles.exportFile('Nord')).resolves.toBeNull();
    expect(host.invoke).not.toHaveBeenCalled();
    expect(readLastSync('Nord')).toBeNull();
  });

  it('writes no stamp when the export fails, and passes the host error on', async () => {
    host.saveDialog.mockResolvedValue('/nowhere/x.morvasync');
    host.invoke.mockRejectedValue('No such file or directory (os error 2)');
    await expect(syncFiles.exportFile('Nord')).rejects.toBe('No such file or directory (os error 2)');
    expect(readLastSync('Nord')).toBeNull();
  });

  it('imports and notes the UTC time and the device', async () => {
    vi.setSystemTime(new Date(Date.UTC(2025, 2, 2, 0, 0)));
    host.invoke.mockResolvedValue({
      added: 3, updated: 0, deleted: 0, renamed: [], farmName: 'Nord', device: 'android', exportedAt: '',
    });
    await syncFiles.importFile('/f.morvasync', false, 'Nord');
    expect(host.invoke).toHaveBeenCalledWith('sync_import', { path: '/f.morvasync', force: false });
    expect(readLastSync('Nord')).toBe('↓ 2025-03-02 00:00 (Android)');
  });

  it('picks one file or gives null', async () => {
    host.openDialog.mockResolvedValueOnce('/a.morvasync').mockResolvedValueOnce(null);
    await expect(syncFiles.pickFile()).resolves.toBe('/a.morvasync');
    await expect(syncFiles.pickFile()).resolves.toBeNull();
    expect(host.openDialog).toHaveBeenCalledWith({
      multiple: false,
      directory: false,
      filters: [{ name: 'MORVA sync', extensions: ['morvasync'] }],
    });
  });
});

describe('gzip', () => {
  it('round-trips bytes and refuses what is not gzip', async () => {
    const text = new TextEncoder().encode('{"format":"morva-farm-sync"}');
    const packed = await gzipBytes(text);
    expect([packed[0], packed[1]]).toEqual([0x1f, 0x8b]);
    expect(await gunzipBytes(packed)).toEqual(text);
    await expect(gunzipBytes(text)).rejects.toBeDefined();
  });
});
