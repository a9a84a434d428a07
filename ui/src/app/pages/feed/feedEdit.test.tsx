// @vitest-environment happy-dom
// The feed page's edit forms show a stored figure whole and send back, as
// stored, every figure the farmer did not change.
import '@testing-library/jest-dom/vitest';
import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { rows, TODAY } from '../../../test/farm';
import { farmPerTest, renderInFarm } from '../../../test/renderInFarm';
import { FeedRateDialog } from './FeedRateDialog';
import { FeedTypesDialog } from './FeedTypesDialog';

const state = farmPerTest();

describe('FeedRateDialog', () => {
  it.each([0.125, 0.1 + 0.2, 2.5])('keeps a rate of %s saved untouched', async (rate) => {
    const { farm } = state;
    const id = await farm.repo.saveFeedType({ name: 'Orge', unit: 'kg' });
    await farm.repo.setFeedRate({ type_id: id, qty: rate, period: 'day', since: TODAY });
    const [type] = await farm.repo.listFeedTypes();
    const onClose = vi.fn();
    renderInFarm(<FeedRateDialog type={type!} onClose={onClose} />, farm, state.toast);
    expect(screen.getByRole('textbox', { name: /^Quantité moyenne donnée/ })).toHaveValue(String(Number(rate.toPrecision(15))).replace('.', ','));
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(rows(farm.db, 'SELECT rate_qty FROM feed_types')).toEqual([{ rate_qty: rate }]);
  });
});

describe('FeedTypesDialog', () => {
  it('keeps the kg per unit and the minimum stock when only the notes change', async () => {
    const { farm } = state;
    await farm.repo.saveFeedType({ name: 'Paille', unit: 'sack', kg_per_unit: 37.125, min_stock: 2.125 });
    renderInFarm(<FeedTypesDialog onClose={() => {}} />, farm, state.toast);
    await userEvent.click(await screen.findByRole('button', { name: 'Modifier' }));
    expect(screen.getByRole('textbox', { name: /^Kg par unité/ })).toHaveValue('37,125');
    expect(screen.getByRole('textbox', { name: /^Stock minimum/ })).toHaveValue('2,125');
    await userEvent.type(screen.getByRole('textbox', { name: 'Notes' }), 'grange');
    await userEvent.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(rows(farm.db, 'SELECT notes FROM feed_types')).toEqual([{ notes: 'grange' }]));
    expect(rows(farm.db, 'SELECT kg_per_unit, min_stock FROM feed_types')).toEqual([{ kg_per_unit: 37.125, min_stock: 2.125 }]);
  });

  // "1.500" may be 1500 sacks written the local way: refused with its reason, never stored as 1,5.
  it.each(['Kg par unité', 'Stock minimum', 'Stock de départ'])('refuses "1.500" in %s and writes nothing', async (label) => {
    const { farm } = state;
    renderInFarm(<FeedTypesDialog onClose={() => {}} />, farm, state.toast);
    await userEvent.type(screen.getByRole('textbox', { name: 'Nom' }), 'Paille');
    const field = screen.getByRole('textbox', { name: new RegExp(`^${label}`) });
    await userEvent.type(field, '1.500');
    await userEvent.click(screen.getByRole('button', { name: "+ Ajouter un type d'aliment" }));
    await waitFor(() =>
      expect(state.toast).toHaveBeenCalledWith(`« ${label} » : « 1.500 » peut se lire de deux façons ; écrivez « 1500 » ou « 1,5 »`, 'err'),
    );
    expect(rows(farm.db, 'SELECT COUNT(*) AS n FROM feed_types')).toEqual([{ n: 0 }]);
    expect(field).toHaveFocus();
  });
});
