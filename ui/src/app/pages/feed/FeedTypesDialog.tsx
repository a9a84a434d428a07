// The farm's feed types: quick suggestions, the form of a new or edited type
// (a new one may bring its initial stock, written with it), and the list.
import { useState, type FormEvent } from 'react';
import { today as localToday } from '../../../data/dates';
import type { FeedTypeRow } from '../../../data/feed';
import { NAME_MAX_CHARS } from '../../../data/checks';
import { useApp } from '../../../shared/AppContext';
import { confirmDialog } from '../../../shared/confirmDialog';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { useLoad } from '../../../shared/useLoad';
import { useRun } from '../../../shared/useRun';
import { DecimalInput, editText, feedUnits, Field, formatQty, IconButton, isFeedUnit, LoadError, Modal, unitLabel } from '../../../shared/widgets';
import { fieldReader } from '../../../shared/formFields';
import { quickChoices } from './quickFeedTypes';

const OTHER = '*other';

interface Form {
  id: number | null;
  name: string;
  unit: string;
  ownUnit: string;
  kgPerUnit: string;
  minStock: string;
  notes: string;
  initialQty: string;
  initialPrice: string;
  active: boolean;
  /** The edited type's figures as stored: an untouched field saves them unchanged. */
  stored: { kgPerUnit: number | null; minStock: number | null };
}

const blank: Form = {
  id: null,
  name: '',
  unit: 'sack',
  ownUnit: '',
  kgPerUnit: '',
  minStock: '',
  notes: '',
  initialQty: '',
  initialPrice: '',
  active: true,
  stored: { kgPerUnit: null, minStock: null },
};

/** A figure read from the form, null when empty or 0. */
function optional(n: number | null): number | null {
  return n === 0 ? null : n;
}

function formOf(type: FeedTypeRow): Form {
  const known = isFeedUnit(type.unit);
  return {
    ...blank,
    id: type.id,
    name: type.name,
    unit: known ? type.unit : OTHER,
    ownUnit: known ? '' : type.unit,
    kgPerUnit: type.kg_per_unit ? editText(type.kg_per_unit) : '',
    minStock: type.min_stock ? editText(type.min_stock) : '',
    notes: type.notes ?? '',
    active: type.active === 1,
    stored: { kgPerUnit: type.kg_per_unit, minStock: type.min_stock },
  };
}

export function FeedTypesDialog({ onClose }: { onClose: () => void }) {
  const { repo } = useApp();
  const { t, lang } = useI18n();
  const { run, busy } = useRun();
  const [form, setForm] = useState<Form>(blank);
  const [types, reloadTypes, typesError] = useLoad(() => repo.listFeedTypes(true));
  const set = (changes: Partial<Form>) => setForm((f) => ({ ...f, ...changes }));
  const unit = form.unit === OTHER ? form.ownUnit : form.unit;
  const unitText = form.unit === OTHER ? form.ownUnit || '…' : unitLabel(t, form.unit);
  const editing = form.id !== null;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const read = fieldReader(event.currentTarget);
    const ok = await run(() => {
      const name = read.text(form.name, { name: 'name', label: t('name'), required: true });
      const own = form.unit === OTHER ? read.text(form.ownUnit, { name: 'ownUnit', label: t('unitName'), required: true }) : unit;
      const kgPerUnit = unit === 'kg' ? null : optional(read.decimal(form.kgPerUnit, { name: 'kgPerUnit', label: t('kgPerUnit'), stored: form.stored.kgPerUnit }));
      const minStock = optional(read.decimal(form.minStock, { name: 'minStock', label: t('minStock'), stored: form.stored.minStock }));
      // A typed quantity that cannot be read is refused, not dropped.
      const typed = editing ? null : optional(read.decimal(form.initialQty, { name: 'initialQty', label: t('initialQty') }));
      const initialPrice = typed === null ? null : optional(read.money(form.initialPrice, { name: 'initialPrice', label: t('unitPrice') }));
      return repo.saveFeedType({
        id: form.id,
        name,
        unit: own,
        kg_per_unit: kgPerUnit,
        min_stock: minStock,
        notes: form.notes,
        active: form.active,
        // The type and its opening stock are one write: neither is kept without the other.
        initial: typed !== null ? { qty: typed, date: localToday(), unit_price: initialPrice } : null,
      });
    });
    if (ok) setForm(blank);
  };

  const remove = async (type: FeedTypeRow) => {
    if (await confirmDialog(t('feedTypeDelete').replace('{name}', () => type.name))) await run(() => repo.deleteFeedType(type.id));
  };

  const chips = types && !editing ? quickChoices(lang, types.map((x) => x.name)) : [];

  return (
    <Modal wide title={t('feedTypes')} onClose={onClose}>
      {chips.length ? (
        <div className="quick-chips">
          <span className="muted">{t('quickAdd') + ':'}</span>
          {chips.map((q) => (
            <button key={q.name} type="button" className="btn small" onClick={() => setForm({ ...blank, name: q.name, unit: q.unit })}>
              {'+ ' + q.name} <span className="muted">{`(${unitLabel(t, q.unit)})`}</span>
            </button>
          ))}
        </div>
      ) : null}
      <form noValidate onSubmit={(event) => void submit(event)}>
        <div className="form-grid">
          <Field label={t('name')}>
            <input name="name" required maxLength={NAME_MAX_CHARS} value={form.name} onChange={(e) => set({ name: e.target.value })} />
          </Field>
          <Field label={t('unitLabel')} hint={t('unitHint')}>
            <select value={form.unit} onChange={(e) => set({ unit: e.target.value })}>
              {feedUnits.map((u) => (
                <option key={u} value={u}>
                  {unitLabel(t, u)}
                </option>
              ))}
              <option value={OTHER}>{t('otherUnit')}</option>
            </select>
            {form.unit === OTHER ? (
              <input name="ownUnit" required placeholder={t('unitName')} aria-label={t('unitName')} value={form.ownUnit} onChange={(e) => set({ ownUnit: e.target.value })} />
            ) : null}
          </Field>
          {unit !== 'kg' ? (
            <Field label={`${t('kgPerUnit')} (${t('optional')})`} hint={t('kgPerUnitHint')}>
              <DecimalInput name="kgPerUnit" value={form.kgPerUnit} onChange={(e) => set({ kgPerUnit: e.target.value })} />
            </Field>
          ) : null}
          <Field label={`${t('minStock')} (${unitText})`} hint={t('minStockHint')}>
            <DecimalInput name="minStock" value={form.minStock} onChange={(e) => set({ minStock: e.target.value })} />
          </Field>
          {editing ? null : (
            <Field label={`${t('initialQty')} (${unitText})`} hint={t('initialHint')}>
              <DecimalInput name="initialQty" value={form.initialQty} onChange={(e) => set({ initialQty: e.target.value })} />
            </Field>
          )}
          {!editing && form.initialQty.trim() ? (
            <Field label={`${t('unitPrice')} (${t('optional')})`} hint={t('initialPriceHint')}>
              <DecimalInput name="initialPrice" value={form.initialPrice} onChange={(e) => set({ initialPrice: e.target.value })} />
            </Field>
          ) : null}
          <Field label={t('notes')}>
            <input value={form.notes} onChange={(e) => set({ notes: e.target.value })} />
          </Field>
          {editing ? (
            <label className="check-row">
              <input type="checkbox" checked={form.active} onChange={(e) => set({ active: e.target.checked })} />
              {t('activeType')}
            </label>
          ) : null}
        </div>
        <div className="form-actions">
          {editing ? (
            <button type="button" className="btn" onClick={() => setForm(blank)}>
              {t('cancel')}
            </button>
          ) : null}
          <button type="submit" className="btn primary" disabled={busy}>
            {editing ? t('save') : '+ ' + t('addFeedType')}
          </button>
        </div>
      </form>
      {types ? null : <LoadError error={typesError} onRetry={reloadTypes} />}
      {types?.length ? (
        <table className="table">
          <thead>
            <tr>
              <th>{t('name')}</th>
              <th>{t('unitLabel')}</th>
              <th>{t('minStock')}</th>
              <th>{t('inStock')}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {types.map((x) => (
              <tr key={x.id} className={x.active ? undefined : 'muted'}>
                <td>
                  <b>{x.name}</b>
                </td>
                <td>
                  {unitLabel(t, x.unit)}
                  {x.kg_per_unit ? ` (${formatQty(x.kg_per_unit)} ${t('u_kg')})` : ''}
                </td>
                <td>{x.min_stock ? formatQty(x.min_stock) : '—'}</td>
                <td>{formatQty(x.stock)}</td>
                <td className="nowrap">
                  <IconButton label={t('edit')} onClick={() => setForm(formOf(x))}>
                    ✏️
                  </IconButton>
                  <IconButton label={t('delete')} onClick={() => void remove(x)}>
                    🗑
                  </IconButton>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
    </Modal>
  );
}
