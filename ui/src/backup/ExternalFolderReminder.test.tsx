// @vitest-environment happy-dom
import '@testing-library/jest-dom/vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeBridge, type FakeBridge } from '../test/fakeBridge';
import { ExternalFolderReminder } from './ExternalFolderReminder';
import { REMIND_KEY } from './reminderTiming';

const NOW = 1_800_000_000_000;
const DAY = 86_400_000;

let bridge: FakeBridge;

/** The host's answers by command; a function answers from the arguments. */
function answer(replies: Record<string, unknown>) {
  for (const [command, reply] of Object.entries(replies)) {
    bridge.on(command as 'get_paths', ((args: unknown) => {
      if (reply instanceof Error) throw reply.message;
      return typeof reply === 'function' ? reply(args) : reply;
    }) as never);
  }
}

/** The folder the folder dialog answers, or null when cancelled. */
const chooseFolder = (dir: string | null) => bridge.on('plugin:dialog|open', () => dir);

/** The commands sent to the host, the dialog service left out. */
const hostCommands = () => bridge.commands().filter((c) => !c.startsWith('plugin:'));

const toast = vi.fn();

async function place(closedDaysAgo: number | null, lang: 'ar' | 'fr' = 'fr') {
  if (closedDaysAgo !== null) localStorage.setItem(REMIND_KEY, String(NOW - closedDaysAgo * DAY));
  render(<ExternalFolderReminder lang={lang} toast={toast} />);
  await act(async () => {
    await vi.advanceTimersByTimeAsync(3_999);
  });
  expect(screen.queryByRole('dialog')).toBeNull();
  await act(async () => {
    await vi.advanceTimersByTimeAsync(1);
  });
  await hostAnswered();
}

/** Lets the host's answers reach the component (the fake host answers on real time). */
async function hostAnswered() {
  await act(async () => {
    for (let i = 0; i < 10; i++) await new Promise((resolve) => setImmediate(resolve));
  });
}

// The transport's first load must not race the fake clock.
// The transport loaded before the fake timers start: invoke's first call finds it ready.
beforeAll(() => import('../host/transport'));

beforeEach(() => {
  vi.useFakeTimers({ now: NOW, toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  localStorage.clear();
  bridge = installFakeBridge();
  toast.mockReset();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('ExternalFolderReminder', () => {
  it.each([
    ['never closed, no folder', null, null, true],
    ['closed 7 days ago, no folder', 7, null, true],
    ['closed 6 days ago, no folder', 6, null, false],
    ['never closed, a folder set', null, '/media/usb', false],
    ['never closed, an empty folder', null, '', true],
  ])('%s: shown after 4 seconds = %s', async (_, days, externalDir, shown) => {
    answer({ get_paths: { dataDir: '/d', backupDir: '/d/b', externalDir } });
    await place(days);
    expect(screen.queryByRole('dialog') !== null).toBe(shown);
    // A reminder too recent does not even ask the host.
    expect(hostCommands().length).toBe(days !== null && days < 7 ? 0 : 1);
  });

  it.each(['✕', 'Plus tard'])('closing with %s stores the time and hides it', async (button) => {
    answer({ get_paths: { dataDir: '/d', backupDir: '/d/b', externalDir: null } });
    await place(null);
    fireEvent.click(button === '✕' ? screen.getByRole('button', { name: 'Fermer' }) : screen.getByRole('button', { name: button }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(localStorage.getItem(REMIND_KEY)).toBe(String(NOW + 4_000));
  });

  it('choosing a folder stores it, backs up, stores the time and says so', async () => {
    const calls: unknown[] = [];
    answer({
      get_paths: { dataDir: '/d', backupDir: '/d/b', externalDir: null },
      set_external_dir: (args: unknown) => void calls.push(args),
      backup_now: '/d/b/morva-x.db + external',
    });
    chooseFolder('/media/usb');
    await place(null, 'ar');
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: '📁 اختار مجلد' }));
    });
    expect(calls).toEqual([{ dir: '/media/usb' }]);
    expect(bridge.commands()).toEqual(['get_paths', 'plugin:dialog|open', 'set_external_dir', 'backup_now']);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(localStorage.getItem(REMIND_KEY)).toBe(String(NOW + 4_000));
    expect(toast.mock.calls).toEqual([['تم ✓ النسخ غادي تمشي حتى لهاد المجلد', 'ok']]);
  });

  it('a cancelled folder dialog keeps it open and stores nothing', async () => {
    answer({ get_paths: { dataDir: '/d', backupDir: '/d/b', externalDir: null } });
    chooseFolder(null);
    await place(null);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: '📁 Choisir un dossier' }));
    });
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(localStorage.getItem(REMIND_KEY)).toBeNull();
  });

  it('a folder that cannot be set shows the error and stays open', async () => {
    answer({
      get_paths: { dataDir: '/d', backupDir: '/d/b', externalDir: null },
      set_external_dir: new Error('not a folder'),
    });
    chooseFolder('/nowhere');
    await place(null);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: '📁 Choisir un dossier' }));
    });
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(toast.mock.calls).toEqual([['Une erreur est survenue: not a folder', 'err']]);
  });

  it('a failed external copy is an error, not the promise of backups in the folder', async () => {
    answer({
      get_paths: { dataDir: '/d', backupDir: '/d/b', externalDir: null },
      set_external_dir: null,
      backup_now: '/d/b/morva-x.db (external failed: Read-only file system (os error 30))',
    });
    chooseFolder('/media/cdrom');
    await place(null);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: '📁 Choisir un dossier' }));
    });
    expect(toast.mock.calls).toEqual([
      [
        'Sauvegarde faite dans le dossier des sauvegardes, mais la copie vers le dossier externe a échoué : Read-only file system (os error 30)',
        'err',
      ],
    ]);
  });

  it('going away before the 4 seconds cancels the wait', async () => {
    answer({ get_paths: { dataDir: '/d', backupDir: '/d/b', externalDir: null } });
    const { unmount } = render(<ExternalFolderReminder lang="fr" toast={toast} />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2_000);
    });
    unmount();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(bridge.commands()).toEqual([]);
  });
});
