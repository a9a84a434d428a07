// Buying or entering an initial stock, using once or setting the automatic
// consumption, and counting: one dialog for a feed type's stock moves.
import { useState, type FormEvent } from 'react';
import { today as localToday } from '../../../data/dates';
import type { FeedTypeRow } from '../../../data/feed';
import { useApp } from '../../../shared/AppContext';
import { formatMoney } from '../../../shared/i18n/format';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { useRun } from '../../../shared/useRun';
import { centsText, DecimalInput, Field, FormActions, Modal, Segmented, formatQtyOf, readDecimal, unitLabel, DateInput } from '../../../shared/widgets';
import { fieldReader } from '../../../shared/formFields';
import { FeedRateDialog } from './FeedRateDialog';

export type MoveKind = 'in' | 'out' | 'adjust';
type Mode = 'buy' | 'initial' | 'auto' | 'once' | 'count';

const titles: Record<MoveKind, string> = { in: 'buyFeed', out: 'useFeed', adjust: 'countFeed' };

/** An empty or zero price is no price. */
function price(n: number | null): number | null {
  return n === 0 ? null : n;
}

export interface FeedMoveDialogProps {
  kind: MoveKind;
  typeId?: number;
  types: readonly FeedTypeRow[];
  onClose: () => void;
}

export function FeedMoveDialog({ kind, typeId, types, onClose }: FeedMoveDialogProps) {
  const { repo } = useApp();
  const { t, lang } = useI18n();
  const { run, busy } = useRun();
  const today = localToday();
  const [chosen, setChosen] = useState<number>(typeId ?? types[0]?.id ?? 0);
  const [mode, setMode] = useState<Mode>(kind === 'in' ? 'buy' : kind === 'out' ? 'auto' : 'count');
  const [date, setDate] = useState(today);
  const [qty, setQty] = useState('');
  const [unitPrice, setUnitPrice] = useState('');
  const [total, setTotal] = useState('');
  const [supplier, setSupplier] = useState('');
  const [notes, setNotes] = useState('');
  const type = types.find((x) => x.id === chosen);
  const unit = type ? unitLabel(t, type.unit) : '';

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const type_id = type?.id ?? null;
    const read = fieldReader(event.currentTarget);
    const action = () => {
      const day = read.date(date, { name: 'date', label: t('date'), latest: today })!;
      const qtyLabel = t(kind === 'adjust' ? 'countedQty' : 'qty');
      // A count may find the store empty; what comes in or goes out is more than nothing.
      const amount = read.decimal(qty, { name: 'qty', label: qtyLabel, required: true, min: mode === 'count' ? 0 : 0.01 })!;
      const unitPriceOf = () => price(read.money(unitPrice, { name: 'unitPrice', label: t('unitPrice') }));
      if (mode === 'buy') {
        // One of the two is enough; typing in one empties the other.
        const unit_price = read.money(unitPrice, { name: 'unitPrice', label: t('unitPrice'), required: total.trim() === '', min: 0.01 });
        const paid = read.money(total, { name: 'total', label: t('total'), min: 0.01 });
        return repo.buyFeed({ type_id, date: day, qty: amount, unit_price, total: paid, supplier, notes });
      }
      if (mode === 'initial') return repo.addInitialFeed({ type_id, date: day, qty: amount, unit_price: unitPriceOf(), notes });
      if (mode === 'once') return repo.useFeed({ type_id, date: day, qty: amount, notes });
      return repo.countFeed({ type_id, date: day, counted: amount, notes });
    };
    if (await run(action)) onClose();
  };

  const both = readDecimal(qty) > 0 && readDecimal(unitPrice) > 0;
  const modes =
    kind === 'in'
      ? [
          { value: 'buy' as Mode, label: '🛒 ' + t('modeBuy') },
          { value: 'initial' as Mode, label: '📦 ' + t('modeInitial') },
        ]
      : kind === 'out'
        ? [
            { value: 'auto' as Mode, label: '⚙ ' + t('modeAuto') },
            { value: 'once' as Mode, label: '🥣 ' + t('modeOnce') },
          ]
        : null;

  return (
    <Modal title={t(titles[kind])} onClose={onClose}>
      {modes ? (
        <div className="seg-full">
          <Segmented<Mode> value={mode} onChange={setMode} options={modes} />
        </div>
      ) : null}
      <Field label={t('type')}>
        <select value={chosen} onChange={(e) => setChosen(Number(e.target.value))}>
          {types.map((x) => (
            <option key={x.id} value={x.id}>
              {`${x.name} (${unitLabel(t, x.unit)})`}
            </option>
          ))}
        </select>
      </Field>
      {mode === 'auto' ? (
        type ? (
          <FeedRateDialog key={type.id} type={type} onClose={onClose} />
        ) : null
      ) : (
        <form noValidate onSubmit={(event) => void submit(event)}>
          <Field label={t('date')}>
            <DateInput name="date" required max={today} value={date} onChange={(e) => setDate(e.target.value)} />
          </Field>
          <Field
            label={`${t(kind === 'adjust' ? 'countedQty' : 'qty')} (${unit})`}
            hint={type ? `${t('inStock')}: ${formatQtyOf(t, lang, type.stock, type.unit)}` : undefined}
          >
            <DecimalInput
              name="qty"
              required
              autoFocus
              value={qty}
              onChange={(e) => {
                setQty(e.target.value);
                if (unitPrice) setTotal('');
              }}
            />
          </Field>
          {mode === 'initial' ? (
            <Field label={`${t('unitPrice')} (DH / ${unit}) (${t('optional')})`} hint={t('initialPriceHint')}>
              <DecimalInput name="unitPrice" value={unitPrice} onChange={(e) => setUnitPrice(e.target.value)} />
            </Field>
          ) : null}
          {mode === 'buy' ? (
            <>
              <div className="form-grid">
                <Field label={`${t('unitPrice')} (DH / ${unit})`}>
                  <DecimalInput
                    name="unitPrice"
                    placeholder={type?.avg_price != null ? centsText(type.avg_price) : undefined}
                    value={unitPrice}
                    onChange={(e) => {
                      setUnitPrice(e.target.value);
                      setTotal('');
                    }}
                  />
                </Field>
                <Field
                  label={`${t('total')} (DH)`}
                  hint={both ? `= ${formatMoney(readDecimal(qty) * readDecimal(unitPrice))}` : t('priceOrTotal')}
                >
                  <DecimalInput
                    name="total"
                    value={total}
                    onChange={(e) => {
                      setTotal(e.target.value);
                      setUnitPrice('');
                    }}
                  />
                </Field>
              </div>
              <Field label={t('supplier')}>
                <input value={supplier} onChange={(e) => setSupplier(e.target.value)} />
              </Field>
            </>
          ) : null}
          <Field label={t('notes')}>
            <input value={notes} onChange={(e) => setNotes(e.target.value)} />
          </Field>
          {kind === 'in' ? <p className="muted small">{t(mode === 'buy' ? 'feedExpenseHint' : 'initialHint')}</p> : null}
          <FormActions onCancel={onClose} disabled={busy || !type} />
        </form>
      )}
    </Modal>
  );
}
