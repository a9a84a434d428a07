// @vitest-environment happy-dom
// The two money dialogs built on the shared form: what each records, and that
// a refused amount keeps the dialog and its form as they were.
import '@testing-library/jest-dom/vitest';
import { cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { today } from '../../data/dates';
import { count, rows, testFarm, type TestFarm } from '../../test/farm';
import { renderInFarm } from '../../test/renderInFarm';
import type { AppContextValue } from '../AppContext';
import { IncomeDialog } from '../../events/IncomeDialog';
import { ExpenseDialog } from '../../app/pages/expenses/ExpenseDialog';

let farm: TestFarm;
let toast: ReturnType<typeof vi.fn<AppContextValue['toast']>>;
let onClose: ReturnType<typeof vi.fn<() => void>>;

beforeEach(async () => {
  // The dialogs open on the machine's day; the farm's today must not be before it.
  farm = await testFarm(today());
  toast = vi.fn<AppContextValue['toast']>();
  onClose = vi.fn<() => void>();
});
afterEach(cleanup);

const dialogs = [
  { name: 'IncomeDialog', table: 'incomes', first: 'wool', other: 'manure', open: () => <IncomeDialog onClose={onClose} /> },
  { name: 'ExpenseDialog', table: 'expenses', first: 'feed', other: 'equipment', open: () => <ExpenseDialog onClose={onClose} /> },
] as const;

const field = (label: string) => screen.getByLabelText(label);

describe.each(dialogs)('$name', ({ table, first, other, open }) => {
  it('records the day, the chosen category, the amount and the notes, then closes', async () => {
    renderInFarm(open(), farm, toast);
    expect(field('Catégorie')).toHaveValue(first);
    fireEvent.change(field('Date'), { target: { value: '2024-03-02' } });
    fireEvent.change(field('Catégorie'), { target: { value: other } });
    fireEvent.change(field('Montant (DH)'), { target: { value: '125.5' } });
    fireEvent.change(field('Notes'), { target: { value: 'Souk du jeudi' } });
    fireEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(rows(farm.db, `SELECT date, category, amount, notes FROM ${table}`)).toEqual([
      { date: '2024-03-02', category: other, amount: 125.5, notes: 'Souk du jeudi' },
    ]);
  });

  it('refuses an empty amount, writes nothing and keeps what was typed', async () => {
    renderInFarm(open(), farm, toast);
    fireEvent.change(field('Notes'), { target: { value: 'Laine' } });
    fireEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(toast).toHaveBeenCalledWith('« Montant » : champ obligatoire', 'err'));
    expect(document.activeElement).toBe(field('Montant (DH)'));
    expect(count(farm.db, table)).toBe(0);
    expect(onClose).not.toHaveBeenCalled();
    expect(field('Notes')).toHaveValue('Laine');
  });
});
