// @vitest-environment happy-dom
import '@testing-library/jest-dom/vitest';
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { SyncPeek } from '../sync/types';
import { FarmPicker, type FarmPickerProps } from './FarmPicker';
import type { FarmBackup, FarmInfo } from './farmRegistry';

afterEach(cleanup);

const farm = (over: Partial<FarmInfo>): FarmInfo => ({
  id: 1, name: 'Nord', file: 'farm-1.db', animals: 0, ewes: 0, current: false, last: false, ...over,
});

const peek = (farmName: unknown): SyncPeek => ({
  farmName, device: 'android', exportedAt: '', animals: 3, sameFarm: false, otherFarm: false, empty: true,
});

function setup(list: FarmInfo[] | Error, over: Partial<FarmPickerProps> = {}) {
  const registry = {
    list: vi.fn(() => (list instanceof Error ? Promise.reject(list) : Promise.resolve(list))),
    add: vi.fn(async () => 9),
  };
  const sync = { available: () => true, pickFile: vi.fn(async (): Promise<string | null> => null), peek: vi.fn(async () => peek('Sud')) };
  const onOpen = vi.fn(async () => {});
  const setLang = vi.fn();
  render(<FarmPicker lang="fr" setLang={setLang} onOpen={onOpen} registry={registry} sync={sync} {...over} />);
  return { registry, sync, onOpen, setLang };
}

describe('FarmPicker', () => {
  it('shows the creation form at once when there is no farm yet', async () => {
    setup([]);
    const input = await screen.findByLabelText('Nom de votre première ferme');
    expect(input).toHaveFocus();
    expect(input).toHaveAttribute('maxLength', '40');
    expect(screen.queryByRole('button', { name: 'Annuler' })).toBeNull();
    expect(screen.getByRole('button', { name: /Importer une ferme/ })).toBeEnabled();
  });

  it('lists farms with counts, the last-opened badge and the brand for an empty name', async () => {
    const { onOpen } = setup([farm({ id: 1, name: 'Nord', animals: 12, ewes: 8, last: true }), farm({ id: 2, name: '' })]);
    const nord = await screen.findByRole('button', { name: /Nord/ });
    expect(nord).toHaveTextContent('12 têtes · 8 brebis');
    expect(nord).toHaveTextContent('Dernière ouverte');
    expect(nord).toHaveClass('farm-item', 'last');
    const unnamed = screen.getByRole('button', { name: /Harvel/ });
    expect(unnamed).toHaveTextContent('0 tête · 0 brebis');
    expect(screen.queryByLabelText(/Nom de la nouvelle ferme/)).toBeNull();
    await userEvent.click(nord);
    expect(onOpen).toHaveBeenCalledWith(1, undefined, undefined);
  });

  it('words its refusal again when the picker turns to Arabic', async () => {
    const registry = { list: vi.fn(async () => [] as FarmInfo[]), add: vi.fn(async () => 9) };
    const sync = { available: () => true, pickFile: vi.fn(async () => null), peek: vi.fn(async () => peek('Sud')) };
    const props = { setLang: vi.fn(), onOpen: vi.fn(async () => {}), registry, sync };
    const { rerender } = render(<FarmPicker lang="fr" {...props} />);
    await userEvent.type(await screen.findByLabelText('Nom de votre première ferme'), '   ');
    await userEvent.click(screen.getByRole('button', { name: 'Créer et ouvrir' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('« Nom de votre première ferme » : champ obligatoire');
    rerender(<FarmPicker lang="ar" {...props} />);
    expect(screen.getByRole('alert')).toHaveTextContent('«اسم ضيعتك الأولى»: هذه الخانة إلزامية');
  });

  it('creates a farm with the trimmed name and opens it; blanks alone do nothing', async () => {
    const { registry, onOpen } = setup([farm({})]);
    await userEvent.click(await screen.findByRole('button', { name: '+ Ajouter une ferme' }));
    const input = screen.getByLabelText('Nom de la nouvelle ferme');
    await userEvent.type(input, '   ');
    await userEvent.click(screen.getByRole('button', { name: 'Créer et ouvrir' }));
    expect(registry.add).not.toHaveBeenCalled();
    await userEvent.clear(input);
    await userEvent.type(input, '  Ferme du Sud  ');
    await userEvent.click(screen.getByRole('button', { name: 'Créer et ouvrir' }));
    expect(registry.add).toHaveBeenCalledWith('Ferme du Sud');
    expect(onOpen).toHaveBeenCalledWith(9, 'Ferme du Sud', undefined);
  });

  it('disables every action but the language button while busy, and shows a failed open', async () => {
    let fail: (e: Error) => void = () => {};
    const onOpen = vi.fn(() => new Promise<void>((_, reject) => (fail = reject)));
    const { setLang } = setup([farm({ id: 1 })], { onOpen });
    await userEvent.click(await screen.findByRole('button', { name: /Nord/ }));
    expect(screen.getByRole('button', { name: /Nord/ })).toBeDisabled();
    expect(screen.getByRole('button', { name: '+ Ajouter une ferme' })).toBeDisabled();
    expect(screen.getByRole('button', { name: /Importer une ferme/ })).toBeDisabled();
    await userEvent.click(screen.getByRole('button', { name: 'العربية' }));
    expect(setLang).toHaveBeenCalledWith('ar');
    fail(new Error('no such table: settings'));
    const line = await screen.findByRole('alert');
    expect(line).toHaveTextContent('no such table: settings');
    // The last line of the card, below the list and the hints.
    const nord = screen.getByRole('button', { name: /Nord/ });
    expect(line.closest('.farm-picker')?.lastElementChild).toBe(line);
    expect(nord).toBeEnabled();
  });

  it('shows a failed list and keeps the add and import buttons', async () => {
    setup(new Error('poisoned lock: another task failed inside'));
    expect(await screen.findByText('Une erreur est survenue: poisoned lock: another task failed inside')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '+ Ajouter une ferme' })).toBeEnabled();
    expect(screen.getByRole('button', { name: /Importer une ferme/ })).toBeEnabled();
  });

  it.each([
    ['Sud', 'Sud'],
    ['  Sud  ', 'Sud'],
    ['', 'Harvel'],
    ['   ', 'Harvel'],
    [null, 'Harvel'],
  ])('starts a farm from a sync file named %j under the name %s', async (fileName, name) => {
    const { registry, sync, onOpen } = setup([]);
    sync.pickFile.mockResolvedValue('/usb/sud.morvasync');
    sync.peek.mockResolvedValue(peek(fileName));
    await userEvent.click(await screen.findByRole('button', { name: /Importer une ferme/ }));
    await waitFor(() => expect(onOpen).toHaveBeenCalledWith(9, name, '/usb/sud.morvasync'));
    expect(registry.add).toHaveBeenCalledWith(name);
  });

  it('leaves the picker as it was when the file dialog is cancelled', async () => {
    const { registry } = setup([]);
    await userEvent.click(await screen.findByRole('button', { name: /Importer une ferme/ }));
    expect(registry.add).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: /Importer une ferme/ })).toBeEnabled();
    expect(document.querySelector('.farm-err')).toBeNull();
  });

  it('shows the translated sync error and creates no farm for a file that is not a sync file', async () => {
    const { registry, sync } = setup([]);
    sync.pickFile.mockResolvedValue('/tmp/photo.jpg');
    sync.peek.mockRejectedValue('NOT_SYNC_FILE');
    await userEvent.click(await screen.findByRole('button', { name: /Importer une ferme/ }));
    expect(await screen.findByText("Ce n'est pas un fichier de synchronisation du programme.")).toBeInTheDocument();
    expect(registry.add).not.toHaveBeenCalled();
  });

  describe('a farm that fails to open', () => {
    const listed: FarmBackup[] = [
      // A second backup of the same second bears the next free name.
      { name: 'morva-20261217-034512-before-sync_2.db', path: '/d/backups/morva-20261217-034512-before-sync_2.db', size: 4096, location: 'internal' },
      { name: 'morva-20261217-034512-close.db', path: '/d/backups/morva-20261217-034512-close.db', size: 4096, location: 'internal' },
      { name: 'morva-20261216-090000-daily.db', path: '/usb/morva-20261216-090000-daily.db', size: 4096, location: 'external' },
    ];

    function failing(found: FarmBackup[], answer = true) {
      const backups = { backups: vi.fn(async () => found), restore: vi.fn(async () => {}) };
      const confirm = vi.fn(async () => answer);
      const onOpen = vi.fn().mockRejectedValueOnce('farm file missing: morva.db').mockResolvedValue(undefined);
      setup([farm({ id: 1, name: 'Nord' })], { backups, confirm, onOpen });
      return { backups, confirm, onOpen };
    }

    it('offers its backups, newest first, and restores the chosen one before opening it', async () => {
      const { backups, confirm, onOpen } = failing(listed);
      await userEvent.click(await screen.findByRole('button', { name: /Nord/ }));
      const panel = await screen.findByRole('region', { name: /Cette ferme ne s'ouvre pas/ });
      // The host's text translated, its own words kept on a details line.
      // The sentence says all the host's text does: no details line.
      expect(screen.getByRole('alert').textContent).toBe('Le fichier de la ferme (morva.db) est introuvable.');
      expect(backups.backups).toHaveBeenCalledWith(1);
      const choices = panel.querySelectorAll('button');
      expect(Array.from(choices, (b) => b.textContent)).toEqual([
        '🗂 17/12/2026 03:45 · avant synchronisation',
        '🗂 17/12/2026 03:45 · à la fermeture',
        '🗂 16/12/2026 09:00 · du jour · disque externe',
      ]);
      await userEvent.click(choices[2]!);
      expect(confirm).toHaveBeenCalledWith("La ferme va reprendre les données de cette sauvegarde, puis s'ouvrir. Continuer ?");
      await waitFor(() => expect(onOpen).toHaveBeenCalledTimes(2));
      expect(backups.restore).toHaveBeenCalledWith(1, '/usb/morva-20261216-090000-daily.db');
      expect(onOpen).toHaveBeenLastCalledWith(1, undefined, undefined);
      expect(screen.queryByRole('region')).toBeNull();
    });

    it('offers a farm file kept aside by a failed restore first, and restores it', async () => {
      const aside: FarmBackup = { name: 'morva.db.bad', path: '/d/morva.db.bad', size: 204800, location: 'aside' };
      const { backups, onOpen } = failing([aside, ...listed]);
      await userEvent.click(await screen.findByRole('button', { name: /Nord/ }));
      const panel = await screen.findByRole('region', { name: /Cette ferme ne s'ouvre pas/ });
      const choices = panel.querySelectorAll('button');
      expect(choices[0]).toHaveTextContent("🗂 La ferme telle qu'elle était avant la restauration échouée");
      expect(choices).toHaveLength(1 + listed.length);
      await userEvent.click(choices[0]!);
      await waitFor(() => expect(onOpen).toHaveBeenCalledTimes(2));
      expect(backups.restore).toHaveBeenCalledWith(1, '/d/morva.db.bad');
    });

    it('restores nothing when the question is declined, and offers nothing without backups', async () => {
      const declined = failing(listed, false);
      await userEvent.click(await screen.findByRole('button', { name: /Nord/ }));
      await userEvent.click((await screen.findAllByRole('button', { name: /🗂/ }))[0]!);
      expect(declined.confirm).toHaveBeenCalled();
      expect(declined.backups.restore).not.toHaveBeenCalled();
      expect(declined.onOpen).toHaveBeenCalledTimes(1);
      cleanup();

      const none = failing([]);
      await userEvent.click(await screen.findByRole('button', { name: /Nord/ }));
      await screen.findByText('Le fichier de la ferme (morva.db) est introuvable.');
      expect(none.backups.backups).toHaveBeenCalledWith(1);
      expect(screen.queryByRole('region')).toBeNull();
    });
  });
});
