// @vitest-environment happy-dom
// The account panel's states up to and after the site sync, with the site
// services replaced: the address field, the sign-in button, the link line.
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const services = vi.hoisted(() => ({
  loadAccount: vi.fn(),
  tokenPlace: vi.fn(),
  clearAccount: vi.fn(),
  listSiteFarms: vi.fn(),
  createSiteFarm: vi.fn(),
  siteLogin: vi.fn(),
  siteSignup: vi.fn(),
  siteSync: vi.fn(),
  linkedSiteFarmId: vi.fn(),
  lastSiteSync: vi.fn(),
  unlinkSiteFarm: vi.fn(),
}));
vi.mock('../../../sync/account', () => services);
vi.mock('../../../sync/siteApi', async (original) => ({ ...(await original<object>()), ...services }));
vi.mock('../../../sync/siteLink', () => services);
vi.mock('../../../sync/siteSync', () => services);

import type { AppContextValue } from '../../../shared/AppContext';
import { AppContext } from '../../../shared/AppContext';
import { I18nContext } from '../../../shared/i18n/I18nContext';
import { translator } from '../../../shared/i18n/translator';
import { SiteSyncPanel } from './SiteSyncPanel';

const account = { token: 't', name: 'Samir', phone: '0612345678' };
const toast = vi.fn();
const changed = vi.fn();

function renderPanel() {
  const app = { settings: { farmName: '' }, toast, changed, reloadSettings: async () => undefined };
  return render(
    <I18nContext.Provider value={{ lang: 'fr', t: translator('fr') }}>
      <AppContext.Provider value={app as unknown as AppContextValue}>
        <SiteSyncPanel />
      </AppContext.Provider>
    </I18nContext.Provider>,
  );
}

beforeEach(() => {
  localStorage.clear();
  services.tokenPlace.mockResolvedValue('keyring');
  services.linkedSiteFarmId.mockResolvedValue(null);
  services.lastSiteSync.mockResolvedValue(null);
  services.listSiteFarms.mockResolvedValue([{ id: 7, name: 'Bergerie', stats: { animals: 3 } }]);
});
afterEach(() => {
  cleanup();
  vi.resetAllMocks();
  vi.restoreAllMocks();
});

describe('signed out', () => {
  it.each([
    ['no address anywhere: the field shows from the start', null, true],
    ['an address typed before: the field waits behind ⚙️', 'http://127.0.0.1:9', false],
  ])('%s', async (_name, stored, shown) => {
    if (stored) localStorage.setItem('harvel.site', stored);
    services.loadAccount.mockResolvedValue(null);
    renderPanel();
    fireEvent.click(screen.getByRole('button', { name: '🌐 Relier à mon compte du site' }));
    expect(screen.queryByRole('textbox', { name: 'Adresse du site' }) !== null).toBe(shown);
  });

  it('the sign-in button waits for the phone, the password and the address', async () => {
    services.loadAccount.mockResolvedValue(null);
    renderPanel();
    fireEvent.click(screen.getByRole('button', { name: '🌐 Relier à mon compte du site' }));
    const submit = screen.getByRole('button', { name: 'Connexion' }) as HTMLButtonElement;
    const fill = (label: string, value: string) =>
      fireEvent.change(screen.getByRole('textbox', { name: label }), { target: { value } });
    fill('Adresse du site', 'site.example');
    fill('Téléphone ou e-mail', '0612345678');
    expect(submit.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Mot de passe'), { target: { value: 'secret1' } });
    expect(submit.disabled).toBe(false);
    fill('Adresse du site', '  ');
    expect(submit.disabled).toBe(true);
  });
});

describe('signed in', () => {
  it('a farm linked before the panel opened shows no linked-to line and loads no site farms', async () => {
    services.loadAccount.mockResolvedValue(account);
    services.linkedSiteFarmId.mockResolvedValue(7);
    services.lastSiteSync.mockResolvedValue('2025-03-01 10:00');
    renderPanel();
    await screen.findByText('Dernière synchro : 2025-03-01 10:00');
    expect(screen.queryByText(/Reliée à/)).toBeNull();
    expect(services.listSiteFarms).not.toHaveBeenCalled();
    expect((screen.getByRole('button', { name: '🔄 Synchroniser avec le site' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('linking syncs with the chosen site farm, then shows its name and the counts', async () => {
    services.loadAccount.mockResolvedValue(account);
    services.siteSync.mockImplementation(async () => {
      services.linkedSiteFarmId.mockResolvedValue(7);
      return { toSite: { added: 2, updated: 1 }, toApp: { added: 0, updated: 4 } };
    });
    renderPanel();
    expect((await screen.findByText('Bergerie')).parentElement?.textContent).toBe('Bergerie 3 têtes');
    fireEvent.click(screen.getByRole('button', { name: '🔗 Relier' }));
    await screen.findByText('Reliée à : Bergerie');
    expect(services.siteSync).toHaveBeenCalledWith(7);
    expect(toast).toHaveBeenCalledWith('Synchronisé ✓ (vers le site : +3 · vers l’app : +4)', 'ok');
    expect(changed).toHaveBeenCalledTimes(1);
    expect(screen.getByText('Jamais synchronisée')).toBeTruthy();
  });

  it('putting the farm on the site creates "Ferme" for an unnamed farm; a failure shows in the error line', async () => {
    services.loadAccount.mockResolvedValue(account);
    services.createSiteFarm.mockResolvedValue(12);
    services.siteSync.mockRejectedValue(new Error('TOO_MANY'));
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    renderPanel();
    await screen.findByText('Bergerie');
    fireEvent.click(screen.getByRole('button', { name: '⬆️ La mettre sur le site comme nouvelle ferme' }));
    await waitFor(() => expect(document.querySelector('.farm-err')?.textContent).toBe('Nombre maximum de fermes atteint sur le site.'));
    expect(services.createSiteFarm).toHaveBeenCalledWith('Ferme');
    expect(services.siteSync).toHaveBeenCalledWith(12);
  });
});
