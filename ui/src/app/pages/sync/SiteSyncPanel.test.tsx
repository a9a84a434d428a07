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
  holdsAnimals: vi.fn(),
}));
vi.mock('../../../sync/account', () => services);
vi.mock('../../../sync/siteApi', async (original) => ({ ...(await original<object>()), ...services }));
vi.mock('../../../sync/siteLink', () => services);
vi.mock('../../../sync/siteSync', () => services);

import type { AppContextValue } from '../../../shared/AppContext';
import { AppContext } from '../../../shared/AppContext';
import { I18nContext } from '../../../shared/i18n/I18nContext';
import { translator } from '../../../shared/i18n/translator';
import { messages } from '../../../shared/i18n/messages';
import { SiteError } from '../../../sync/siteError';
import { SiteSyncPanel } from './SiteSyncPanel';

const account = { token: 't', name: 'Samir', phone: '0612345678' };
const toast = vi.fn();
const changed = vi.fn();

function renderPanel(lang: 'ar' | 'fr' = 'fr') {
  const app = { farmId: 4, settings: { farmName: '' }, toast, changed, reloadSettings: async () => undefined };
  return render(
    <I18nContext.Provider value={{ lang, t: translator(lang) }}>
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
  services.holdsAnimals.mockResolvedValue(true);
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

  it.each([
    ['fr', "Afficher l'adresse du site", 'Adresse du site'],
    ['ar', 'إظهار عنوان الموقع', 'عنوان الموقع'],
  ] as const)('%s: the ⚙️ button has a name of its own, apart from the field it shows', async (lang, button, field) => {
    services.loadAccount.mockResolvedValue(null);
    renderPanel(lang);
    fireEvent.click(screen.getByRole('button', { name: /🌐/ }));
    expect(screen.getByRole('button', { name: button }).textContent).toBe('⚙️');
    expect(screen.getByRole('textbox', { name: field })).toBeTruthy();
    expect(screen.queryByRole('button', { name: field })).toBeNull();
  });

  /** The sign-in form of a panel with no account: its button and a way to fill a field by its label. */
  function openSignIn() {
    services.loadAccount.mockResolvedValue(null);
    renderPanel();
    fireEvent.click(screen.getByRole('button', { name: '🌐 Relier à mon compte du site' }));
    const submit = screen.getByRole('button', { name: 'Connexion' }) as HTMLButtonElement;
    const fill = (label: string, value: string) =>
      fireEvent.change(screen.getByRole('textbox', { name: label }), { target: { value } });
    return { submit, fill };
  }

  it('the sign-in button waits for the phone, the password and the address', async () => {
    const { submit, fill } = openSignIn();
    fill('Adresse du site', 'site.example');
    fill('Téléphone ou e-mail', '0612345678');
    expect(submit.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Mot de passe'), { target: { value: 'secret1' } });
    expect(submit.disabled).toBe(false);
    fill('Adresse du site', '  ');
    expect(submit.disabled).toBe(true);
  });

  it('a phone of blanks is no phone; the phone is sent without the blanks around it', async () => {
    services.siteLogin.mockResolvedValue({ account, place: 'keyring' });
    const { submit, fill } = openSignIn();
    fill('Adresse du site', 'site.example');
    fireEvent.change(screen.getByLabelText('Mot de passe'), { target: { value: ' secret1 ' } });
    fill('Téléphone ou e-mail', '   ');
    expect(submit.disabled).toBe(true);
    fill('Téléphone ou e-mail', '  0612345678  ');
    fireEvent.click(submit);
    await waitFor(() => expect(services.siteLogin).toHaveBeenCalledWith('0612345678', ' secret1 ', expect.any(AbortSignal)));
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
    expect(services.siteSync).toHaveBeenCalledWith(7, expect.objectContaining({ farmId: 4 }));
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
    expect(services.createSiteFarm).toHaveBeenCalledWith('Ferme', expect.any(AbortSignal));
    expect(services.siteSync).toHaveBeenCalledWith(12, expect.objectContaining({ farmId: 4 }));
  });
});

describe('what the site sends, as shown', () => {
  it.each([
    ['a number', { animals: 12 }, 'Bergerie 12 têtes'],
    ['one', { animals: 1 }, 'Bergerie 1 tête'],
    ['no stats', undefined, 'Bergerie 0 tête'],
    ['a text', { animals: 'beaucoup' }, 'Bergerie — têtes'],
    ['an object', { animals: { n: 1 } }, 'Bergerie — têtes'],
    ['null', { animals: null }, 'Bergerie 0 tête'],
  ])('animals as %s', async (_name, stats, line) => {
    services.loadAccount.mockResolvedValue(account);
    services.listSiteFarms.mockResolvedValue([{ id: 7, name: 'Bergerie', stats }]);
    renderPanel();
    expect((await screen.findByText('Bergerie')).parentElement?.textContent).toBe(line);
  });

  it.each([
    ['fr', new SiteError('SITE_COPY_DAMAGED', 'file is not a database'), 'La copie sur le site est endommagée.', 'file is not a database'],
    ['ar', new SiteError('SITE_COPY_DAMAGED', 'file is not a database'), 'النسخة الموجودة على الموقع تالفة.', 'file is not a database'],
    // A bare code under its sentence helps no farmer: no details line then.
    ['fr', new SiteError('CONFLICT'), 'Un autre appareil synchronisait cette ferme au même moment. Réessayez dans un instant.', null],
    ['ar', new SiteError('HTTP_502'), 'الموقع معطل حاليا (خطأ 502). أعد المحاولة لاحقا.', null],
    ['fr', new SiteError('INTERNAL'), 'Le site a rencontré une erreur interne. Réessayez plus tard.', null],
    ['fr', new SiteError('NETWORK'), "Pas d'internet ou le site ne répond pas. Réessayez plus tard.", null],
    ['ar', new SiteError('NETWORK'), messages.ar.siteErr_NETWORK, null],
    ['fr', new SiteError('x'.repeat(300)), `${'x'.repeat(200)}…`, null],
    ['fr', new Error('database not open'), 'Une erreur est survenue: database not open', null],
  ] as const)('%s: a failure "%s" reads "%s" with its details', async (lang, failure, text, details) => {
    services.loadAccount.mockResolvedValue(account);
    services.linkedSiteFarmId.mockResolvedValue(7);
    services.siteSync.mockRejectedValue(failure);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    renderPanel(lang);
    fireEvent.click(await screen.findByRole('button', { name: /🔄/ }));
    await waitFor(() => expect(document.querySelector('.farm-err')?.textContent).toBe(text));
    expect(document.querySelector('.err-details')?.textContent ?? null).toBe(details);
  });
});

describe('a failed read', () => {
  it.each([
    ['of the account', 'loadAccount'],
    ['of the link', 'linkedSiteFarmId'],
    ['of the last sync', 'lastSiteSync'],
  ] as const)('%s shows its error, never "not linked" or "never synced"', async (_name, read) => {
    services.loadAccount.mockResolvedValue(account);
    services.linkedSiteFarmId.mockResolvedValue(7);
    services[read].mockRejectedValue(new Error('database not open'));
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    renderPanel();
    await waitFor(() => expect(document.querySelector('.farm-err')?.textContent).toBe('Une erreur est survenue: database not open'));
    expect(screen.queryByText('Jamais synchronisée')).toBeNull();
    expect(screen.queryByText('Avec quelle ferme du site relier cette ferme ?')).toBeNull();
  });
});

describe('a farm without animals', () => {
  it.each([
    [false, true],
    [true, false],
  ])('holding animals %s: the note that it takes the site farm\'s name and settings shows %s', async (holds, shown) => {
    services.loadAccount.mockResolvedValue(account);
    services.holdsAnimals.mockResolvedValue(holds);
    renderPanel();
    await screen.findByText('Bergerie');
    const note = "ℹ️ Cette ferme n'a encore aucun animal : en la reliant, elle prend le nom et les réglages de la ferme du site.";
    expect(screen.queryByText(note) !== null).toBe(shown);
  });
});

describe('a running site sync', () => {
  /** A sync that waits until cancelled, then fails as the client does. */
  function syncUntilCancelled() {
    services.siteSync.mockImplementation(
      (_id: number, control: { signal: AbortSignal }) =>
        new Promise((_resolve, reject) =>
          control.signal.addEventListener('abort', () => reject(new Error('CANCELLED')), { once: true }),
        ),
    );
  }

  it.each([
    ['fr', 'Annuler', "Annulé : rien n'a changé, ni ici ni sur le site."],
    ['ar', 'إلغاء', 'أُلغيت العملية: لم يتغير شيء، لا هنا ولا على الموقع.'],
  ] as const)('%s: shows "%s", which ends it with its message', async (lang, cancel, message) => {
    services.loadAccount.mockResolvedValue(account);
    services.linkedSiteFarmId.mockResolvedValue(7);
    syncUntilCancelled();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    renderPanel(lang);
    fireEvent.click(await screen.findByRole('button', { name: /🔄/ }));
    expect(await screen.findByRole('button', { name: '⏳ …' })).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByRole('button', { name: cancel }));
    await waitFor(() => expect(document.querySelector('.farm-err')?.textContent).toBe(message));
    expect(screen.queryByRole('button', { name: cancel })).toBeNull();
    expect(toast).not.toHaveBeenCalled();
  });

  it('outlives the page: a panel opened again shows it running and cannot start a second', async () => {
    services.loadAccount.mockResolvedValue(account);
    services.linkedSiteFarmId.mockResolvedValue(7);
    syncUntilCancelled();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const first = renderPanel();
    fireEvent.click(await screen.findByRole('button', { name: '🔄 Synchroniser avec le site' }));
    await screen.findByRole('button', { name: '⏳ …' });
    first.unmount();
    renderPanel();
    const busy = await screen.findByRole('button', { name: '⏳ …' });
    expect(busy).toHaveProperty('disabled', true);
    expect(services.siteSync).toHaveBeenCalledTimes(1);
    // Cancelled from the second panel; the first one is gone, so its failure comes as a toast.
    fireEvent.click(screen.getByRole('button', { name: 'Annuler' }));
    await screen.findByRole('button', { name: '🔄 Synchroniser avec le site' });
    await waitFor(() => expect(toast).toHaveBeenCalledWith("Annulé : rien n'a changé, ni ici ni sur le site.", 'err'));
  });
});
