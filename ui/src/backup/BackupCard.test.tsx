// @vitest-environment happy-dom
// A restore brings back an older farm; the card runs the migrations before
// the pages read it again.
import '@testing-library/jest-dom/vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { AppContext, type AppContextValue } from '../shared/AppContext';
import { I18nContext } from '../shared/i18n/I18nContext';
import { translator } from '../shared/i18n/translator';
import { browserDb, type BrowserDb } from '../test/engine/browserDb';
import type { FarmDb } from '../data/farmDb';
import { migrate, runMigrations } from '../data/migrate';
import { FarmRepository } from '../data';
import { migrations, SCHEMA_VERSION } from '../data/schema';
import { installFakeBridge } from '../test/fakeBridge';
import { settingsDefaults } from '../data/rules';
import { BackupCard } from './BackupCard';

afterEach(cleanup);

/** The host's open farm: the database the host reaches, swapped by a restore. */
function hostFarm(first: BrowserDb) {
  let open = first;
  const db: FarmDb = {
    execute: (sql, params) => open.execute(sql, params),
    select: (sql, params) => open.select(sql, params),
    batch: (stmts) => open.batch(stmts),
  };
  return { db, restoreTo: (older: BrowserDb) => void (open = older), current: () => open };
}

const version = async (db: FarmDb) => (await db.select<{ version: number }>('SELECT version FROM schema_version'))[0]!.version;

describe('BackupCard', () => {
  it('restores after the question, then brings the farm to the current schema and reloads', async () => {
    const farm = hostFarm(await browserDb());
    await migrate(farm.db);
    const older = await browserDb();
    await runMigrations(older, migrations.slice(0, 8));
    const entry = { name: 'morva-20240101-120000-manual.db', path: '/b/morva-20240101-120000-manual.db', size: 1025, location: 'internal' as const };
    const bridge = installFakeBridge();
    bridge.on('get_paths', () => ({ dataDir: '/d', backupDir: '/b', externalDir: null }));
    bridge.on('list_backups', () => [entry]);
    bridge.on('restore_backup', ({ path }) => {
      expect(path).toBe(entry.path);
      farm.restoreTo(older);
      return 'ok';
    });
    const answers = ['No', 'Yes'];
    bridge.on('plugin:dialog|message', () => answers.shift()!);
    const asked = () => bridge.commands().filter((c) => c === 'plugin:dialog|message').length;
    const toast = vi.fn();
    const reloadSettings = vi.fn(async () => {
      // The settings are read from the restored farm only once it is migrated.
      expect(await version(farm.db)).toBe(SCHEMA_VERSION);
    });
    const context = {
      repo: new FarmRepository(farm.db),
      settings: { ...settingsDefaults },
      toast,
      version: 0,
      reloadSettings,
      changed: vi.fn(),
    } as unknown as AppContextValue;

    render(
      <I18nContext.Provider value={{ lang: 'fr', t: translator('fr') }}>
        <AppContext.Provider value={context}>
          <BackupCard />
        </AppContext.Provider>
      </I18nContext.Provider>,
    );
    const restore = await screen.findByRole('button', { name: '↺ Restaurer' });
    expect(screen.getByText('2 KB')).toBeInTheDocument();
    expect(screen.getByText('—')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Retirer' })).toBeNull();

    // Declined: nothing happens.
    fireEvent.click(restore);
    await waitFor(() => expect(asked()).toBe(1));
    expect(bridge.commands()).not.toContain('restore_backup');

    fireEvent.click(restore);
    await waitFor(() => expect(toast).toHaveBeenCalledWith('Restauration terminée', 'ok'));
    expect(farm.current()).toBe(older);
    expect(await version(older)).toBe(SCHEMA_VERSION);
    expect(reloadSettings).toHaveBeenCalledTimes(1);
  });
});
