// A sale of one or several animals at once, each at its own price; a total
// can be split between them.
import { useMemo, useState, type FormEvent } from 'react';
import { today as localToday } from '../data/dates';
import { splitTotal } from '../data/money';
import { animalLabel } from '../shared/animalLabel';
import { useApp } from '../shared/AppContext';
import { decimalText, formatMoney } from '../shared/i18n/format';
import { enterRuns, fieldReader } from '../shared/formFields';
import { useI18n } from '../shared/i18n/I18nContext';
import { fill } from '../shared/i18n/translator';
import { useLoad } from '../shared/useLoad';
import { useRun } from '../shared/useRun';
import { AnimalText, DecimalInput, Field, FormActions, Modal, Pending, readDecimal, DateInput } from '../shared/widgets';
import { PickList, matching } from './PickList';

interface Line {
  price: string;
  weight: string;
}

export interface SaleDialogProps {
  onClose: () => void;
  /** An animal ticked when the dialog opens (its card). */
  animalId?: number | null;
}

export function SaleDialog({ onClose, animalId }: SaleDialogProps) {
  const { repo } = useApp();
  const { t } = useI18n();
  const { run, busy, fail } = useRun();
  const today = localToday();
  const [date, setDate] = useState(today);
  const [buyer, setBuyer] = useState('');
  const [notes, setNotes] = useState('');
  const [search, setSearch] = useState('');
  const [chosen, setChosen] = useState<ReadonlyMap<number, Line>>(
    () => new Map(animalId != null ? [[animalId, { price: '', weight: '' }]] : []),
  );
  const [total, setTotal] = useState('');
  const [animals, reload, error] = useLoad(() => repo.listAnimals({ status: 'active' }));
  const shown = useMemo(() => matching(animals ?? [], search), [animals, search]);
  const ids = [...chosen.keys()].sort((a, b) => a - b);
  const byId = useMemo(() => new Map((animals ?? []).map((a) => [a.id, a])), [animals]);
  const sum = ids.reduce((s, id) => s + (readDecimal(chosen.get(id)!.price) || 0), 0);

  const toggle = (id: number, on: boolean) =>
    setChosen((old) => {
      const next = new Map(old);
      if (on) next.set(id, { price: '', weight: '' });
      else next.delete(id);
      return next;
    });
  const setLine = (id: number, changes: Partial<Line>) =>
    setChosen((old) => new Map(old).set(id, { ...old.get(id)!, ...changes }));
  // The total is read as every amount is: "1.500" is refused, never split as 1,5.
  const split = () => {
    let shares: number[] | null;
    try {
      const amount = fieldReader(null).money(total, { name: 'splitTotal', label: t('splitTotal'), required: true, min: 0.01 })!;
      shares = splitTotal(amount, ids.length);
    } catch (refusal) {
      void fail(refusal);
      return;
    }
    if (!shares) return;
    setChosen((old) => new Map(ids.map((id, i) => [id, { ...old.get(id)!, price: decimalText(shares[i]!) }])));
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const read = fieldReader(event.currentTarget);
    const ok = await run(() => {
      const day = read.date(date, { name: 'date', label: t('date'), latest: today })!;
      const items = ids.map((id) => {
        const line = chosen.get(id)!;
        const label = byId.get(id) ? animalLabel(byId.get(id)!) : String(id);
        const price = read.money(line.price, { name: `price-${id}`, label: `${t('pricePerHead')} ${label}`, required: true });
        const weight = read.decimal(line.weight, { name: `weight-${id}`, label: fill(t('weightOf'), { code: label }) });
        return { id, price: price!, weight };
      });
      // The income note carries the buyer as passed: blanks alone are no buyer.
      return repo.sellAnimals({ date: day, buyer: buyer.trim(), notes, items });
    }, t('saleDone'));
    if (ok) onClose();
  };

  return (
    <Modal title={'💵 ' + t('recordSale')} onClose={onClose} wide>
      {!animals ? (
        <Pending error={error} onRetry={reload} />
      ) : (
        <form noValidate onSubmit={(event) => void submit(event)}>
          <div className="form-grid">
            <Field label={t('date')}>
              <DateInput name="date" required max={today} value={date} onChange={(e) => setDate(e.target.value)} />
            </Field>
            <Field label={t('buyer')}>
              <input value={buyer} onChange={(e) => setBuyer(e.target.value)} />
            </Field>
            <Field label={t('notes')}>
              <input value={notes} onChange={(e) => setNotes(e.target.value)} />
            </Field>
          </div>
          <Field label={`${t('pickAnimals')} (${ids.length})`}>
            <input
              type="search"
              placeholder={t('search')}
              value={search}
              onChange={(e) => setSearch(e.target.value)}
              onKeyDown={enterRuns()}
            />
          </Field>
          <PickList animals={shown} isChecked={(id) => chosen.has(id)} onToggle={toggle} label={t('pickAnimals')} />
          {ids.length > 1 ? (
            <div className="row">
              <label className="inline-field">
                {t('splitTotal')}
                <DecimalInput name="splitTotal" value={total} onChange={(e) => setTotal(e.target.value)} onKeyDown={enterRuns(split)} />
              </label>
              <button type="button" className="btn small" onClick={split}>
                {`÷ ${ids.length}`}
              </button>
            </div>
          ) : null}
          {ids.length > 0 ? (
            <table className="table sale-lines">
              <thead>
                <tr>
                  <th>{t('code')}</th>
                  <th>{`${t('pricePerHead')} (DH)`}</th>
                  <th>{`${t('weight')} (${t('kg')})`}</th>
                </tr>
              </thead>
              <tbody>
                {ids.map((id) => {
                  const line = chosen.get(id)!;
                  const label = byId.get(id) ? animalLabel(byId.get(id)!) : String(id);
                  return (
                    <tr key={id}>
                      <td>
                        <b>{byId.get(id) ? <AnimalText animal={byId.get(id)!} /> : label}</b>
                      </td>
                      <td>
                        <DecimalInput
                          name={`price-${id}`}
                          required
                          aria-label={`${t('pricePerHead')} ${label}`}
                          value={line.price}
                          onChange={(e) => setLine(id, { price: e.target.value })}
                        />
                      </td>
                      <td>
                        <DecimalInput
                          name={`weight-${id}`}
                          aria-label={fill(t('weightOf'), { code: label })}
                          value={line.weight}
                          onChange={(e) => setLine(id, { weight: e.target.value })}
                        />
                      </td>
                    </tr>
                  );
                })}
                <tr className="total-row">
                  <td>{t('total')}</td>
                  <td>
                    <b>{formatMoney(sum)}</b>
                  </td>
                  <td />
                </tr>
              </tbody>
            </table>
          ) : null}
          <FormActions onCancel={onClose} disabled={busy || ids.length === 0} />
        </form>
      )}
    </Modal>
  );
}
