// @vitest-environment happy-dom
import '@testing-library/jest-dom/vitest';
import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { expect, it } from 'vitest';
import { messages, type Lang } from '../shared/i18n/messages';
import { fill } from '../shared/i18n/translator';
import { rows } from '../test/farm';
import { farmPerTest, renderInFarm } from '../test/renderInFarm';
import { SetupForm } from './SetupForm';

const test = farmPerTest();
const stored = (key: string) => rows(test.farm.db, 'SELECT value FROM settings WHERE key = ?', [key])[0]?.value ?? null;

// The target as the settings page reads it: grouped digits and Arabic-Indic
// digits are figures, anything else is refused with the field's name.
it.each([
  ['1 500', '1500', null],
  ['١٢٠٠', '1200', null],
  ['450,50', null, '« Objectif de brebis » : un nombre entier, sans virgule'],
  ['12abc', null, '« Objectif de brebis » : nombre illisible (exemple : 1500,50)'],
  ['0', null, '« Objectif de brebis » : au moins \u20661\u2069'],
  ['', null, '« Objectif de brebis » : champ obligatoire'],
  ['10000000000000', null, '« Objectif de brebis » : au plus \u20661\u202f000\u202f000\u202f000\u202f000\u2069'],
])('a target typed %j is saved as %s or refused', async (typed, saved, refusal) => {
  renderInFarm(<SetupForm />, test.farm, test.toast);
  await userEvent.click(screen.getByRole('button', { name: 'Français' }));
  await userEvent.type(screen.getByRole('textbox', { name: 'Nom de la ferme' }), 'Ferme du Sud');
  const target = screen.getByRole('textbox', { name: 'Objectif de brebis' });
  await userEvent.clear(target);
  if (typed) await userEvent.type(target, typed);
  await userEvent.click(screen.getByRole('button', { name: 'Commencer' }));
  if (refusal) {
    await waitFor(() => expect(test.toast).toHaveBeenCalledWith(refusal, 'err'));
    expect(target).toHaveFocus();
    expect(stored('setupDone')).toBeNull();
  } else {
    await waitFor(() => expect(stored('setupDone')).toBe('1'));
    expect(stored('targetEwes')).toBe(saved);
  }
});

// The form speaks the language chosen in it: a refusal too, its sentence and
// the field's name alike, whatever language the farm has saved so far.
it.each<[Lang, Lang]>([
  ['fr', 'ar'],
  ['ar', 'fr'],
])('a farm saved in %s, the form in %s: the refusal in the form\'s language', async (saved, chosen) => {
  renderInFarm(<SetupForm />, test.farm, test.toast, { lang: saved });
  const words = messages[chosen];
  await userEvent.click(screen.getByRole('button', { name: chosen === 'ar' ? 'العربية' : 'Français' }));
  await userEvent.type(screen.getByRole('textbox', { name: words.farmName }), 'Ferme du Sud');
  const target = screen.getByRole('textbox', { name: words.targetEwes });
  await userEvent.clear(target);
  await userEvent.type(target, '450,50');
  await userEvent.click(screen.getByRole('button', { name: words.start }));
  await waitFor(() => expect(test.toast).toHaveBeenCalledWith(fill(words.err_field_whole, { field: words.targetEwes }), 'err'));
  expect(stored('setupDone')).toBeNull();
});
