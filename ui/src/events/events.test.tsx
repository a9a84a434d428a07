// @vitest-environment happy-dom
import '@testing-library/jest-dom/vitest';
import { cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { addDays, monthPeriod } from '../data/dates';
import { splitTotal } from '../data/money';
import { settingsDefaults } from '../data/rules';
import { count, expectRefused, rows, testFarm, TODAY, type TestFarm } from '../test/farm';
import { renderInFarm } from '../test/renderInFarm';
import type { AppContextValue } from '../shared/AppContext';
import { translator } from '../shared/i18n/translator';
import { AnimalCard } from '../app/pages/animals/AnimalCard';
import { BirthDialog } from './BirthDialog';
import { ExitDialog } from './ExitDialog';
import { LambAlertsCard } from './LambAlertsCard';
import { SaleDialog } from './SaleDialog';
import { TreatmentDialog } from './TreatmentDialog';

let farm: TestFarm;
let toast: ReturnType<typeof vi.fn<AppContextValue['toast']>>;

beforeEach(async () => {
  farm = await testFarm();
  toast = vi.fn<AppContextValue['toast']>();
});
afterEach(cleanup);

const show = (node: ReactNode) => renderInFarm(node, farm, toast);

describe('splitTotal', () => {
  it.each([
    [1000, 3, [333.33, 333.33, 333.34]],
    [1000, 6, [166.67, 166.67, 166.67, 166.67, 166.67, 166.65]],
    [100, 3, [33.33, 33.33, 33.34]],
    [0.05, 2, [0.03, 0.02]],
    [0.05, 7, [0, 0, 0.01, 0.01, 0.01, 0.01, 0.01]],
    [100, 2, [50, 50]],
    [0.02, 3, [0.01, 0.01, 0]],
    [0.1, 12, [0, 0, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01]],
    [0, 3, null],
    [-10, 2, null],
    [Number.NaN, 2, null],
  ])('%s over %s animals gives %j', (total, n, expected) => {
    const shares = splitTotal(total, n);
    expect(shares).toEqual(expected);
    if (shares) {
      expect(shares.every((s) => s >= 0)).toBe(true);
      expect(Math.round(shares.reduce((a, b) => a + b, 0) * 100)).toBe(Math.round(total * 100));
    }
  });
});

describe('monthPeriod', () => {
  it.each([
    ['2024-02', { from: '2024-02-01', to: '2024-02-29' }],
    ['2025-12', { from: '2025-12-01', to: '2025-12-31' }],
    ['2025-04', { from: '2025-04-01', to: '2025-04-30' }],
    ['', {}],
  ])('%j gives %j', (month, period) => {
    expect(monthPeriod(month)).toEqual(period);
  });
});

describe('refusals of the card', () => {
  it.each([
    ['a weight tomorrow', (f: TestFarm) => f.repo.addWeight(1, addDays(TODAY, 1), 30), 'future_date'],
    ['a weight of 0', (f: TestFarm) => f.repo.addWeight(1, TODAY, 0), 'bad_amount'],
    ['a weight of a missing animal', (f: TestFarm) => f.repo.addWeight(99, TODAY, 30), 'not_found'],
  ])('refuses %s', async (_name, call, code) => {
    await farm.repo.addInitialAnimals({ sex: 'F', birth_date: '2020-01-01' });
    await farm.repo.saveTreatmentType({ name: 'Enterotox' });
    await expectRefused(farm, () => call(farm), code);
  });
});

describe('LambAlertsCard', () => {
  it('shows the age in the danger colour from exactly the alert age', async () => {
    const n = settingsDefaults.lambAlertDays;
    await farm.repo.addInitialAnimals({ sex: 'F', birth_date: addDays(TODAY, -n), ear_tag: 'AT' });
    await farm.repo.addInitialAnimals({ sex: 'M', birth_date: addDays(TODAY, -(n - 1)), ear_tag: 'BEFORE' });
    show(<LambAlertsCard />);
    const at = await screen.findByText(String(n));
    const before = screen.getByText(String(n - 1));
    expect(at).toHaveClass('neg');
    expect(before).not.toHaveClass('neg');
  });
});

describe('SaleDialog', () => {
  it('keeps ticked animals that the search hides, and splits a total over them', async () => {
    for (const tag of ['11', '12', '13', '20']) await farm.repo.addInitialAnimals({ sex: 'M', birth_date: '2025-01-01', ear_tag: tag });
    show(<SaleDialog onClose={() => {}} />);
    const user = userEvent.setup();
    const list = await screen.findByRole('group', { name: 'Choisissez les animaux vendus' });
    for (const tag of ['11', '12', '13']) await user.click(within(list).getByRole('checkbox', { name: new RegExp(`#${tag} `) }));
    await user.type(screen.getByPlaceholderText('Rechercher...'), '#20');
    expect(within(list).getAllByRole('checkbox')).toHaveLength(1);
    await user.type(screen.getByRole('textbox', { name: 'Répartir un prix total' }), '1000');
    await user.click(screen.getByRole('button', { name: '÷ 3' }));
    const prices = screen.getAllByRole('textbox', { name: /^Prix/ }).map((input) => (input as HTMLInputElement).value);
    expect(prices).toEqual(['333,33', '333,33', '333,34']);
  });
});

// The split box reads the total as every amount is read, and says why it refuses one.
describe('SaleDialog split box', () => {
  const refusal = (text: string) => ({ toast: text, prices: ['', ''] });
  it.each([
    ['1.500', refusal('« Répartir un prix total » : « 1.500 » peut se lire de deux façons ; écrivez « 1500 » ou « 1,5 »')],
    ['1500', { toast: null, prices: ['750', '750'] }],
    ['1 500', { toast: null, prices: ['750', '750'] }],
    ['1500,50', { toast: null, prices: ['750,25', '750,25'] }],
    ['-300', refusal('« Répartir un prix total » : au moins \u20660,01\u2069')],
    ['0', refusal('« Répartir un prix total » : au moins \u20660,01\u2069')],
    ['abc', refusal('« Répartir un prix total » : nombre illisible (exemple : 1500,50)')],
    ['', refusal('« Répartir un prix total » : champ obligatoire')],
  ])('%j then Enter', async (typed, expected) => {
    for (const tag of ['11', '12']) await farm.repo.addInitialAnimals({ sex: 'M', birth_date: '2025-01-01', ear_tag: tag });
    show(<SaleDialog onClose={() => {}} />);
    const user = userEvent.setup();
    const list = await screen.findByRole('group', { name: 'Choisissez les animaux vendus' });
    for (const tag of ['11', '12']) await user.click(within(list).getByRole('checkbox', { name: new RegExp(`#${tag} `) }));
    const box = screen.getByRole('textbox', { name: 'Répartir un prix total' });
    if (typed) await user.type(box, typed);
    await user.type(box, '{Enter}');
    if (expected.toast) {
      await waitFor(() => expect(toast).toHaveBeenCalledWith(expected.toast, 'err'));
      expect(box).toHaveFocus();
    } else {
      await waitFor(() => expect(screen.getAllByRole('textbox', { name: /^Prix/ })[0]).toHaveValue(expected.prices[0]));
      expect(toast).not.toHaveBeenCalled();
    }
    expect(screen.getAllByRole('textbox', { name: /^Prix/ }).map((input) => (input as HTMLInputElement).value)).toEqual(expected.prices);
    expect(count(farm.db, 'sales')).toBe(0);
  });
});

describe('SaleDialog buyer', () => {
  it.each([
    ['blanks alone', '   ', null, 'S-0001'],
    ['a name between blanks', '  Ahmed ', 'Ahmed', 'S-0001 · Ahmed'],
  ])('%s', async (_what, typed, buyer, note) => {
    await farm.repo.addInitialAnimals({ sex: 'M', birth_date: '2025-01-01' });
    const onClose = vi.fn();
    show(<SaleDialog animalId={1} onClose={onClose} />);
    fireEvent.change(await screen.findByRole('textbox', { name: /^Prix/ }), { target: { value: '1500' } });
    fireEvent.change(screen.getByLabelText('Date'), { target: { value: TODAY } });
    fireEvent.change(screen.getByRole('textbox', { name: 'Acheteur' }), { target: { value: typed } });
    fireEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(rows(farm.db, 'SELECT buyer FROM sales')).toEqual([{ buyer }]);
    expect(rows(farm.db, 'SELECT notes FROM incomes')).toEqual([{ notes: note }]);
  });
});

describe('SaleDialog weight', () => {
  it("names an animal's weight in Arabic as one phrase, in its box and in a refusal", async () => {
    await farm.repo.addInitialAnimals({ sex: 'M', birth_date: '2025-01-01' });
    renderInFarm(<SaleDialog animalId={1} onClose={() => {}} />, farm, toast, { lang: 'ar' });
    fireEvent.change(await screen.findByRole('textbox', { name: /^وزن S-0001$/ }), { target: { value: '1.500' } });
    fireEvent.change(document.querySelector('input[name="price-1"]')!, { target: { value: '1500' } });
    fireEvent.click(screen.getByRole('button', { name: 'حفظ' }));
    await waitFor(() => expect(toast).toHaveBeenCalledWith(expect.stringMatching(/^«وزن S-0001»: «1\.500»/), 'err'));
    expect(count(farm.db, 'sales')).toBe(0);
  });
});

describe('AnimalCard', () => {
  it('says an animal is not found instead of loading forever', async () => {
    show(<AnimalCard id={42} />);
    expect(await screen.findByRole('alert')).toHaveTextContent('Introuvable');
  });
});

describe('TreatmentDialog', () => {
  it('refuses a next date typed before the treatment day and writes nothing', async () => {
    await farm.repo.addInitialAnimals({ sex: 'F', birth_date: '2020-01-01' });
    const typeId = await farm.repo.saveTreatmentType({ name: 'Enterotox' });
    show(<TreatmentDialog presetIds={[1]} onClose={() => {}} />);
    fireEvent.change(await screen.findByRole('combobox', { name: 'Type' }), { target: { value: String(typeId) } });
    fireEvent.change(screen.getByLabelText('Prochain rappel'), { target: { value: addDays(TODAY, -1) } });
    fireEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(toast).toHaveBeenCalledWith(translator('fr')('err_next_before_date'), 'err'));
    expect(count(farm.db, 'treatments')).toBe(0);
  });
});

describe('ExitDialog', () => {
  it('refuses a sale without its price and writes nothing; a cull without price books no sale', async () => {
    await farm.repo.addInitialAnimals({ sex: 'F', birth_date: '2020-01-01' });
    const animal = (await farm.repo.getAnimal(1))!.animal;
    const onClose = vi.fn();
    show(<ExitDialog animal={animal} onClose={onClose} />);
    fireEvent.click(screen.getByRole('button', { name: '💵 Vendre' }));
    fireEvent.change(screen.getByLabelText('Date'), { target: { value: TODAY } });
    fireEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(toast).toHaveBeenCalledWith('« Prix » : champ obligatoire', 'err'));
    expect(rows(farm.db, 'SELECT status FROM animals')).toEqual([{ status: 'active' }]);
    fireEvent.click(screen.getByRole('button', { name: '⛔ Réformer' }));
    fireEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(rows(farm.db, 'SELECT status FROM animals')).toEqual([{ status: 'culled' }]);
    expect(count(farm.db, 'sales')).toBe(0);
  });

  it("keeps the weight of a cull without a price as the animal's weight that day", async () => {
    await farm.repo.addInitialAnimals({ sex: 'F', birth_date: '2020-01-01' });
    const animal = (await farm.repo.getAnimal(1))!.animal;
    const onClose = vi.fn();
    show(<ExitDialog animal={animal} onClose={onClose} />);
    fireEvent.change(screen.getByLabelText('Date'), { target: { value: TODAY } });
    fireEvent.change(screen.getByLabelText('Poids (kg)'), { target: { value: '42,5' } });
    fireEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(toast.mock.calls).toEqual([['Enregistré', 'ok']]));
    expect(onClose).toHaveBeenCalled();
    expect(count(farm.db, 'sales')).toBe(0);
    expect(rows(farm.db, 'SELECT date, kg FROM weights')).toEqual([{ date: TODAY, kg: 42.5 }]);
  });
});

describe('BirthDialog', () => {
  it('names the weight of lamb 2 in Arabic as one phrase', async () => {
    await farm.repo.addInitialAnimals({ sex: 'F', birth_date: '2020-01-01' });
    renderInFarm(<BirthDialog eweId={1} onClose={() => {}} />, farm, toast, { lang: 'ar' });
    await userEvent.click(await screen.findByRole('button', { name: /إضافة خروف/ }));
    fireEvent.change(document.querySelector('input[name="weight-1"]')!, { target: { value: '1.500' } });
    fireEvent.click(screen.getByRole('button', { name: 'حفظ' }));
    await waitFor(() => expect(toast).toHaveBeenCalledWith(expect.stringMatching(/^«وزن الخروف 2»: «1\.500»/), 'err'));
  });
});
