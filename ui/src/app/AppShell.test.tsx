// @vitest-environment happy-dom
import '@testing-library/jest-dom/vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { BrowserDb } from '../test/engine/browserDb';
import type { FarmDb } from '../data/farmDb';
import { migrate } from '../data/migrate';
import { FarmRepository } from '../data';
import { farmRegistry } from '../farms/farmRegistry';
import { installFakeBridge, type FakeBridge } from '../test/fakeBridge';
import { emptyDb, serveFarm } from '../test/farm';
import { AppShell, type ShellServices } from './AppShell';
import { useApp } from '../shared/AppContext';
import { pages } from './pages';
import { useLoad } from '../shared/useLoad';
import { useViewState } from '../shared/viewState';
import { holdingFarm } from '../shared/farmHold';
import { Modal } from '../shared/widgets/Modal';
import { Pending } from '../shared/widgets/Pending';

// The tag search answers whatever the test puts in `hits`.
class TaggedRepository extends FarmRepository {
  hits: { id: number }[] = [];
  constructor(db: FarmDb) {
    super(db);
    this.findByTag = async () => this.hits;
  }
}

let db: FarmDb;
let repo: TaggedRepository;
let services: ShellServices;
let importFile: ReturnType<typeof vi.fn<ShellServices['importFile']>>;
let bridge: FakeBridge;
const registered = { ...pages };

beforeEach(async () => {
  localStorage.clear();
  db = await emptyDb();
  bridge = installFakeBridge();
  serveFarm(bridge, db);
  bridge.on('list_farms', () => [{ id: 1, name: 'Nord', file: 'f.db', animals: 0, ewes: 0, current: false, last: true }]);
  services = {
    registry: farmRegistry,
    migrate,
    makeRepository: (farmDb) => (repo = new TaggedRepository(farmDb)),
    importFile: (importFile = vi.fn<ShellServices['importFile']>()),
  };
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  for (const key of Object.keys(pages)) delete pages[key as keyof typeof pages];
  Object.assign(pages, registered);
});

async function openDoneFarm(settings: Record<string, string>) {
  await migrate(db);
  await new FarmRepository(db).saveSettings({ setupDone: true, ...settings });
  render(<AppShell services={services} />);
  await userEvent.click(await screen.findByRole('button', { name: /Nord/ }));
  await screen.findByRole('navigation');
}

describe('AppShell', () => {
  it('creates a farm in the picker language, passes the setup form and lands on the main layout', async () => {
    localStorage.setItem('farm.lang', 'fr');
    bridge.on('list_farms', () => []);
    bridge.on('add_farm', () => 5);
    render(<AppShell services={services} />);
    expect(document.title).toBe('Harvel — Farm');
    expect(document.documentElement).toHaveAttribute('dir', 'ltr');
    await userEvent.type(await screen.findByLabelText('Nom de votre première ferme'), 'Ferme du Sud');
    await userEvent.click(screen.getByRole('button', { name: 'Créer et ouvrir' }));

    const name = await screen.findByLabelText('Nom de la ferme');
    expect(name).toHaveValue('Ferme du Sud');
    expect(screen.getByLabelText('Objectif de brebis')).toHaveValue('1000');
    await userEvent.click(screen.getByRole('button', { name: 'العربية' }));
    expect(screen.getByRole('heading', { name: 'مرحبا! الإعداد الأول' })).toBeInTheDocument();
    expect(document.documentElement).toHaveAttribute('lang', 'fr');
    await userEvent.click(screen.getByRole('button', { name: 'ابدأ' }));

    await screen.findByRole('navigation');
    expect(document.documentElement).toHaveAttribute('lang', 'ar');
    expect(document.documentElement).toHaveAttribute('dir', 'rtl');
    expect(document.documentElement).toHaveAttribute('data-theme', 'light');
    expect(document.title).toBe('Ferme du Sud — Farm');
    expect(localStorage.getItem('farm.lang')).toBe('ar');
    expect(await new FarmRepository(db).getSettings()).toMatchObject({ setupDone: true, farmName: 'Ferme du Sud', lang: 'ar', targetEwes: 1000 });
    // The whole migration crosses the fake bridge, statement by statement.
  });

  it('switches theme and language from the sidebar and goes back to the picker', async () => {
    await openDoneFarm({ lang: 'fr', farmName: 'Nord' });
    await userEvent.click(screen.getByRole('button', { name: '🌙 Sombre' }));
    await waitFor(() => expect(document.documentElement).toHaveAttribute('data-theme', 'dark'));
    await userEvent.click(screen.getByRole('button', { name: 'العربية' }));
    await waitFor(() => expect(document.documentElement).toHaveAttribute('dir', 'rtl'));
    await userEvent.click(screen.getByRole('button', { name: '🏡 تغيير الضيعة' }));
    expect(bridge.commands()).toContain('close_farm');
    expect(await screen.findByRole('heading', { name: '🏡 اختيار الضيعة' })).toBeInTheDocument();
    expect(document.documentElement).toHaveAttribute('data-theme', 'light');
  });

  it.each([
    ['theme', '🌙 Sombre', 'data-theme', 'light'],
    ['language', 'العربية', 'lang', 'fr'],
  ])('says so when the sidebar cannot save the %s, and keeps the window as it was', async (_name, button, attribute, kept) => {
    await openDoneFarm({ lang: 'fr', farmName: 'Nord' });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    (db as BrowserDb).raw.run('PRAGMA query_only = 1');
    await userEvent.click(screen.getByRole('button', { name: button }));
    const toast = await screen.findByText(/n'accepte pas l'écriture/);
    expect(toast).toHaveClass('toast', 'err');
    expect(document.documentElement).toHaveAttribute(attribute, kept);
  });

  it('shows the picker after a switch in the language of the farm just left', async () => {
    await openDoneFarm({ lang: 'fr', farmName: 'Nord' });
    expect(document.documentElement).toHaveAttribute('lang', 'fr');
    await userEvent.click(screen.getByRole('button', { name: '🏡 Changer de ferme' }));
    expect(await screen.findByRole('heading', { name: '🏡 Choisir la ferme' })).toBeInTheDocument();
    expect(document.documentElement).toHaveAttribute('dir', 'ltr');
  });

  it('closes a farm made from a sync file again when its import fails, and shows the translated error', async () => {
    bridge.on('list_farms', () => []);
    bridge.on('add_farm', () => 5);
    bridge.on('plugin:dialog|open', () => '/usb/x.morvasync');
    bridge.on('sync_peek', () => ({ farmName: 'Sud', device: 'android', exportedAt: '', animals: 3, sameFarm: false, otherFarm: false, empty: true }));
    importFile.mockRejectedValue('UPDATE_APP');
    render(<AppShell services={services} />);
    await userEvent.click(await screen.findByRole('button', { name: /استيراد ضيعة/ }));
    expect(await screen.findByText('الملف من نسخة أحدث: حدّث البرنامج في هذا الجهاز.')).toBeInTheDocument();
    expect(importFile).toHaveBeenCalledWith('/usb/x.morvasync', false, 'Sud', 5);
    expect(bridge.commands()).toContain('close_farm');
  });

  it('filters an animals page already open when a tag search has several hits', async () => {
    pages.animals = function Animals() {
      const [search] = useViewState('animals.search', '');
      const [status] = useViewState('animals.status', 'active');
      return <p>{`search=${search} status=${status}`}</p>;
    };
    await openDoneFarm({ lang: 'fr', farmName: 'Nord' });
    await userEvent.click(screen.getByRole('button', { name: /Troupeau/ }));
    expect(screen.getByText('search= status=active')).toBeInTheDocument();
    repo.hits = [{ id: 1 }, { id: 2 }];
    const tag = screen.getByRole('textbox', { name: 'Chercher un n° de boucle...' });
    await userEvent.type(tag, ' 7 {Enter}');
    expect(await screen.findByText('search=7 status=all')).toBeInTheDocument();
    expect(tag).toHaveValue('');
    repo.hits = [];
    await userEvent.type(tag, '99{Enter}');
    expect(await screen.findByText('Aucun animal avec ce numéro')).toHaveClass('toast', 'err');
    expect(tag).toHaveValue('99');
  });

  it('goes back by Alt+ArrowLeft, Backspace outside text fields and the mouse back button; Backspace in an input only deletes', async () => {
    pages.sales = () => <h1>sales page</h1>;
    pages.feed = () => <h1>feed page</h1>;
    pages.zones = () => (
      <label>
        <input type="checkbox" /> zones page
      </label>
    );
    await openDoneFarm({ lang: 'fr', farmName: 'Nord' });
    expect(screen.queryByRole('button', { name: '← Retour' })).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: /Ventes/ }));
    await userEvent.click(screen.getByRole('button', { name: /Aliments/ }));
    const tag = screen.getByRole('textbox', { name: 'Chercher un n° de boucle...' });
    await userEvent.type(tag, 'ab{Backspace}');
    expect(tag).toHaveValue('a');
    expect(screen.getByRole('heading', { name: 'feed page' })).toBeInTheDocument();
    fireEvent.keyDown(window, { key: 'ArrowLeft', altKey: true });
    expect(await screen.findByRole('heading', { name: 'sales page' })).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: /Zones/ }));
    fireEvent.keyDown(screen.getByRole('checkbox', { name: 'zones page' }), { key: 'Backspace' });
    expect(await screen.findByRole('heading', { name: 'sales page' })).toBeInTheDocument();
    fireEvent.mouseUp(window, { button: 3 });
    await waitFor(() => expect(screen.queryByRole('button', { name: '← Retour' })).toBeNull());
  });

  it('keeps three toasts at most', async () => {
    function Toaster() {
      const { toast } = useApp();
      const [n, setN] = useState(0);
      return <button onClick={() => { toast(`t${n + 1}`); setN(n + 1); }}>toast</button>;
    }
    pages.dashboard = Toaster;
    await openDoneFarm({ lang: 'fr' });
    for (let i = 0; i < 4; i++) await userEvent.click(screen.getByRole('button', { name: 'toast' }));
    expect(screen.getByRole('status')).toHaveTextContent(/^t2t3t4$/);
    // A click takes a toast away at once, to show what it covers; the others stay.
    await userEvent.click(screen.getByText('t3'));
    expect(screen.getByRole('status')).toHaveTextContent(/^t2t4$/);
    // From the keyboard too: a toast takes the focus and goes with Enter or Escape.
    screen.getByText('t2').focus();
    await userEvent.keyboard('{Escape}');
    expect(screen.getByRole('status')).toHaveTextContent(/^t4$/);
    screen.getByText('t4').focus();
    await userEvent.keyboard('{Enter}');
    expect(screen.getByRole('status')).toHaveTextContent(/^$/);
  });
});

describe('toasts after a language switch', () => {
  // A toast worded in French would be laid out on an Arabic page: it goes.
  // A toast made with the change speaks the new language and stays.
  it.each([
    ['the sidebar', null, async () => userEvent.click(screen.getByRole('button', { name: 'العربية' }))],
    [
      'the settings page',
      'تم الحفظ',
      async () => {
        await userEvent.click(screen.getByRole('button', { name: /Paramètres/ }));
        const settingsPage = within(screen.getByRole('main'));
        await userEvent.click(await settingsPage.findByRole('button', { name: 'العربية' }));
        await userEvent.click(settingsPage.getAllByRole('button', { name: 'Enregistrer' })[0]!);
      },
    ],
  ])('from %s: the French toasts go, the new language keeps its own', async (_way, kept, switchToArabic) => {
    await openDoneFarm({ lang: 'fr', farmName: 'Nord' });
    repo.hits = [];
    await userEvent.type(screen.getByRole('textbox', { name: 'Chercher un n° de boucle...' }), '99{Enter}');
    expect(await screen.findByText('Aucun animal avec ce numéro')).toHaveClass('toast', 'err');
    await switchToArabic();
    await waitFor(() => expect(document.documentElement).toHaveAttribute('dir', 'rtl'));
    // Gone as the page turns, long before its own time is up.
    expect(screen.queryByText('Aucun animal avec ce numéro')).toBeNull();
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe(kept ?? ''));
  });
});

describe('Modal', () => {
  it('Escape closes only the newest dialog; a press inside the panel does not close it', async () => {
    const closed: string[] = [];
    render(
      <>
        <Modal title="outer" onClose={() => closed.push('outer')}>a</Modal>
        <Modal title="inner" onClose={() => closed.push('inner')}>b</Modal>
      </>,
    );
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(closed).toEqual(['inner']);
    fireEvent.mouseDown(screen.getByRole('dialog', { name: 'inner' }));
    expect(closed).toEqual(['inner']);
    fireEvent.mouseDown(screen.getByRole('dialog', { name: 'inner' }).parentElement!);
    expect(closed).toEqual(['inner', 'inner']);
  });
});

describe('useLoad', () => {
  it('shows the error of a failed load instead of loading forever', async () => {
    pages.dashboard = function Failing() {
      const [data, reload, error] = useLoad(() => Promise.reject(new Error('disk I/O error')));
      return data === undefined ? <Pending error={error} onRetry={reload} /> : null;
    };
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    await openDoneFarm({ lang: 'fr' });
    expect(await screen.findByRole('alert')).toHaveTextContent('Une erreur est survenue: disk I/O error');
    expect(logged).toHaveBeenCalled();
    logged.mockRestore();
  });
});

describe('a change bound to the open farm', () => {
  it('keeps the farm open while it runs: the switch button is disabled and a switch does nothing', async () => {
    await openDoneFarm({ lang: 'fr' });
    let finish!: () => void;
    const change = holdingFarm(() => new Promise<void>((resolve) => (finish = resolve)));
    const button = screen.getByRole('button', { name: '🏡 Changer de ferme' });
    await waitFor(() => expect(button).toBeDisabled());
    fireEvent.click(button);
    expect(bridge.commands()).not.toContain('close_farm');
    finish();
    await change;
    await waitFor(() => expect(button).toBeEnabled());
    await userEvent.click(button);
    expect(await screen.findByRole('heading', { name: '🏡 Choisir la ferme' })).toBeInTheDocument();
    expect(bridge.commands()).toContain('close_farm');
  });
});

describe('a page that throws while drawing', () => {
  it.each([
    ['fr', "Cette page n'a pas pu s'afficher. Vos données n'ont pas changé.", 'Tableau de bord', 'Retour'],
    ['ar', 'تعذر عرض هذه الصفحة. بياناتك لم تتغير.', 'لوحة القيادة', 'رجوع'],
  ])('%s: shows the error card with a way back, the rest of the window working', async (lang, message, home, back) => {
    pages.sales = function Broken(): never {
      throw new Error('name is an object');
    };
    pages.dashboard = () => <h1>dashboard page</h1>;
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    await openDoneFarm({ lang });
    await userEvent.click(screen.getByRole('button', { name: /💵/ }));
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
    expect(screen.getByText('name is an object')).toBeInTheDocument();
    expect(screen.getByRole('navigation')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: back })).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: home }));
    expect(await screen.findByRole('heading', { name: 'dashboard page' })).toBeInTheDocument();
    logged.mockRestore();
  });
});
