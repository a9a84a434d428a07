// @vitest-environment happy-dom
import '@testing-library/jest-dom/vitest';
import { cleanup, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { today } from '../../../data/dates';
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

  // The field shows the stored figure whole, and an edit of another field sends it back as stored.
  it.each([
    ['born', 'birth_weight', 'Poids à la naissance', 3.538, '3,538'],
    ['born', 'birth_weight', 'Poids à la naissance', 3.538061778061092, '3,53806177806109'],
    ['purchased', 'purchase_price', "Prix d'achat", 1234.56, '1234,56'],
  ])('a %s animal keeps its %s (%s: %s) when only the name changes', async (origin, column, label, stored, shown) => {
    await farm.db.execute(
      `INSERT INTO animals (code, sex, origin, entry_date, birth_date, ${column}) VALUES ('S-0001', 'F', ?, '2025-01-01', '2025-01-01', ?)`,
      [origin, stored],
    );
    show((await farm.repo.getAnimal(1))!.animal);
    expect(screen.getByRole('textbox', { name: label })).toHaveValue(shown);
    await userEvent.type(screen.getByLabelText('Nom'), 'Zina');
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(rows(farm.db, `SELECT name, ${column} AS v FROM animals`)).toEqual([{ name: 'Zina', v: stored }]);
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
