// @vitest-environment happy-dom
import '@testing-library/jest-dom/vitest';
import { cleanup, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { addMonths, ageInMonths, today } from '../../../data/dates';
import { count, rows, testFarm, type TestFarm } from '../../../test/farm';
import { renderInFarm } from '../../../test/renderInFarm';
import type { AppContextValue } from '../../../shared/AppContext';
import { AnimalForm } from './AnimalForm';

const PHOTO = 'data:image/jpeg;base64,/9j/4AAQSkZJRg==';
let farm: TestFarm;
let toast: ReturnType<typeof vi.fn<AppContextValue['toast']>>;
let onClose: ReturnType<typeof vi.fn<() => void>>;

beforeEach(async () => {
  farm = await testFarm();
  toast = vi.fn<AppContextValue['toast']>();
  onClose = vi.fn<() => void>();
});
afterEach(cleanup);

function show(animal?: Parameters<typeof AnimalForm>[0]['animal']) {
  renderInFarm(<AnimalForm animal={animal} onClose={onClose} />, farm, toast);
}

describe('AnimalForm', () => {
  it('edits from the full card row, so the stored photo survives a change of name', async () => {
    const [id] = await farm.repo.addInitialAnimals({ sex: 'F', breed: 'Sardi', photo: PHOTO, name: 'Zina' });
    const card = await farm.repo.getAnimal(id!);
    show(card!.animal);
    const name = screen.getByLabelText('Nom');
    await userEvent.clear(name);
    await userEvent.type(name, 'Zahra');
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(rows(farm.db, 'SELECT name, photo FROM animals')).toEqual([{ name: 'Zahra', photo: PHOTO }]);
  });

  // The field shows the stored figure whole (an estimated birth date as the age in months), and an
  // edit of another field sends it back as stored: a price with a third decimal or binary noise, the
  // latter on an animal whose form has no price field, and an estimated date that is not on today's
  // day of the month (two of them, so that one at least is not).
  it.each([
    ['born', { birth_weight: 3.538 }, 'Poids à la naissance', '3,538'],
    ['born', { birth_weight: 3.538061778061092 }, 'Poids à la naissance', '3,53806177806109'],
    ['purchased', { purchase_price: 1234.56 }, "Prix d'achat", '1234,56'],
    ['purchased', { purchase_price: 1234.567 }, "Prix d'achat", '1234,567'],
    ['purchased', { purchase_price: 0.125 }, "Prix d'achat", '0,125'],
    ['initial', { purchase_price: 0.1 + 0.2 }, null, null],
    ['initial', { birth_date: '2023-03-10', birth_date_estimated: 1 }, 'Âge en mois (approx.)', String(ageInMonths('2023-03-10', today()))],
    ['purchased', { birth_date: '2022-05-20', birth_date_estimated: 1 }, 'Âge en mois (approx.)', String(ageInMonths('2022-05-20', today()))],
  ] as const)('an animal (%s) keeps %j, shown in %s as %j, when only the name changes', async (origin, stored, label, shown) => {
    await farm.db.execute("INSERT INTO animals (code, sex, origin, entry_date, birth_date) VALUES ('S-0001', 'F', ?, '2025-01-01', '2025-01-01')", [origin]);
    const columns = Object.keys(stored);
    await farm.db.execute(`UPDATE animals SET ${columns.map((c) => `${c} = ?`).join(', ')}`, Object.values(stored));
    show((await farm.repo.getAnimal(1))!.animal);
    if (label) expect(screen.getByRole('textbox', { name: label })).toHaveValue(shown);
    else expect(screen.queryByRole('textbox', { name: "Prix d'achat" })).toBeNull();
    await userEvent.type(screen.getByLabelText('Nom'), 'Zina');
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(rows(farm.db, `SELECT name, ${columns.join(', ')} FROM animals`)).toEqual([{ name: 'Zina', ...stored }]);
  });

  it.each([
    ['a changed age moves the date to today less the months', '30', () => addMonths(today(), -30)],
    ['an emptied age leaves no date', '', () => null],
  ])('%s, and keeps it estimated', async (_, typed, date) => {
    await farm.db.execute("INSERT INTO animals (code, sex, origin, entry_date, birth_date, birth_date_estimated) VALUES ('S-0001', 'F', 'initial', '2025-01-01', '2023-03-10', 1)");
    show((await farm.repo.getAnimal(1))!.animal);
    const age = screen.getByRole('textbox', { name: 'Âge en mois (approx.)' });
    await userEvent.clear(age);
    if (typed) await userEvent.type(age, typed);
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(rows(farm.db, 'SELECT birth_date, birth_date_estimated AS e FROM animals')).toEqual([{ birth_date: date(), e: 1 }]);
  });

  it('stores a birth weight typed anew as typed', async () => {
    await farm.db.execute("INSERT INTO animals (code, sex, origin, entry_date, birth_weight) VALUES ('S-0001', 'F', 'born', '2025-01-01', 3.538)");
    show((await farm.repo.getAnimal(1))!.animal);
    const weight = screen.getByRole('textbox', { name: 'Poids à la naissance' });
    await userEvent.clear(weight);
    await userEvent.type(weight, '3,54');
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(rows(farm.db, 'SELECT birth_weight FROM animals')).toEqual([{ birth_weight: 3.54 }]);
  });

  it.each([
    ['a group with an ear tag', '3', '77', 'Pas de n° de boucle pour un groupe : ajoutez-le ensuite à chaque animal'],
    ['a group above 500', '501', '', '« Nombre » : au plus \u2066500\u2069'],
    ['a group of 1.5', '1.5', '', '« Nombre » : un nombre entier, sans virgule'],
  ])('refuses %s with the translated toast, writes nothing and keeps the dialog', async (_, n, tag, text) => {
    show();
    await userEvent.type(screen.getByLabelText('N° de boucle'), tag || ' ');
    const countField = screen.getByRole('textbox', { name: /^Nombre/ });
    await userEvent.clear(countField);
    await userEvent.type(countField, n);
    // A count that is not whole is never shown as a group size.
    await userEvent.click(screen.getByRole('button', { name: Number.isInteger(Number(n)) ? `Enregistrer (${n})` : 'Enregistrer' }));
    await waitFor(() => expect(toast).toHaveBeenCalledWith(text, 'err'));
    expect(count(farm.db, 'animals')).toBe(0);
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole('textbox', { name: /^Nombre/ })).toHaveValue(n);
  });

  it('enters a group of ewes with the next codes and an estimated birth date from the age', async () => {
    // The form counts ages from the real day: the repository must agree on it.
    farm = await testFarm(today());
    show();
    const countField = screen.getByRole('textbox', { name: /^Nombre/ });
    await userEvent.clear(countField);
    await userEvent.type(countField, '3');
    expect(screen.queryByLabelText('N° de boucle')).toBeNull();
    const age = screen.getByLabelText('Âge en mois (approx.)');
    await userEvent.clear(age);
    await userEvent.type(age, '0');
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer (3)' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(rows(farm.db, 'SELECT code, sex, birth_date, birth_date_estimated AS e FROM animals ORDER BY code')).toEqual(
      ['S-0001', 'S-0002', 'S-0003'].map((code) => ({ code, sex: 'F', birth_date: today(), e: 1 })),
    );
  });
});
