// @vitest-environment happy-dom
// A read that fails shows its error with a retry, and the retry reads again:
// the table the screen reads is renamed away, then back before the retry.
import '@testing-library/jest-dom/vitest';
import { cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { BirthDialog } from '../events/BirthDialog';
import { DeathDialog } from '../events/DeathDialog';
import { testFarm, type TestFarm } from '../test/farm';
import { renderInFarm } from '../test/renderInFarm';
import { clearViewState, setViewState } from '../shared/viewState';
import { AnimalForm } from './pages/animals/AnimalForm';
import { LessonViewer } from './pages/lessons/LessonViewer';
import { SalesPage } from './pages/sales/SalesPage';

let farm: TestFarm;

beforeEach(async () => {
  farm = await testFarm();
  await farm.repo.addInitialAnimals({ sex: 'F', birth_date: '2020-01-01', ear_tag: 'ZINA' });
  // The failed reads are logged; the log is not under test.
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const close = () => undefined;
// The animal form's zone list reads the animals too, and fails beside it.
const cases: [string, string, (lessonId: number) => ReactNode, string, number][] = [
  ['LessonViewer', 'lessons', (lessonId) => <LessonViewer id={lessonId} />, 'Agnelage', 1],
  ['DeathDialog', 'animals', () => <DeathDialog onClose={close} />, '#ZINA', 1],
  ['BirthDialog', 'animals', () => <BirthDialog onClose={close} />, '#ZINA', 1],
  ['AnimalForm', 'animals', () => <AnimalForm onClose={close} />, '#ZINA', 2],
];

it.each(cases)('%s shows a failed read of %s with a retry that reads again', async (_name, table, view, shown, failed) => {
  const lessonId = await farm.repo.importLesson({ title: 'Agnelage', slides: [{ title: 'Préparer la bergerie', body: [] }] });
  farm.db.raw.run(`ALTER TABLE ${table} RENAME TO ${table}_away`);
  renderInFarm(view(lessonId), farm);

  await waitFor(() => expect(screen.queryAllByRole('alert')).toHaveLength(failed));
  for (const alert of screen.getAllByRole('alert')) {
    expect(alert).toHaveTextContent(`Une erreur est survenue: no such table: ${table}`);
  }
  expect(screen.queryByText(shown, { exact: false })).toBeNull();

  farm.db.raw.run(`ALTER TABLE ${table}_away RENAME TO ${table}`);
  for (const alert of screen.getAllByRole('alert')) await userEvent.click(within(alert).getByRole('button'));
  expect(await screen.findAllByText(shown, { exact: false })).not.toHaveLength(0);
  await waitFor(() => expect(screen.queryAllByRole('alert')).toHaveLength(0));
});

it('a failed reload of another month keeps the month of the figures on show in their title', async () => {
  setViewState('sales.month', '2025-06');
  try {
    const { container } = renderInFarm(<SalesPage />, farm);
    const title = () => container.querySelector('.card h3')?.textContent?.replace(/[\u2066-\u2069]/g, '');
    await waitFor(() => expect(title()).toBe('🧬 Par race · 2025-06'));
    farm.db.raw.run('ALTER TABLE sales RENAME TO sales_away');
    fireEvent.change(container.querySelector('input[type=month]')!, { target: { value: '2025-05' } });
    await screen.findByRole('alert');
    // The rows are June's: so is their title, whatever the month box now says.
    expect(title()).toBe('🧬 Par race · 2025-06');
    farm.db.raw.run('ALTER TABLE sales_away RENAME TO sales');
    await userEvent.click(within(screen.getByRole('alert')).getByRole('button'));
    await waitFor(() => expect(title()).toBe('🧬 Par race · 2025-05'));
  } finally {
    clearViewState();
  }
});
