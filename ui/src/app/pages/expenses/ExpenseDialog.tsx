// A new expense: day, category in its two groups, amount, notes and receipt.
import { useState, type FormEvent } from 'react';
import { today as localToday } from '../../../data/dates';
import { capitalCategories, operatingCategories } from '../../../data/rules';
import { useApp } from '../../AppContext';
import { useI18n } from '../../i18n/I18nContext';
import { useRun } from '../../useRun';
import { Field, FormActions, Modal, PhotoInput, prefixedLabel } from '../../widgets';

export function ExpenseDialog({ onClose }: { onClose: () => void }) {
  const { repo } = useApp();
  const { t } = useI18n();
  const { run, busy } = useRun();
  const today = localToday();
  const [date, setDate] = useState(today);
  const [category, setCategory] = useState<string>('feed');
  const [amount, setAmount] = useState('');
  const [notes, setNotes] = useState('');
  const [receipt, setReceipt] = useState<string | null>(null);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const ok = await run(() => repo.addExpense({ date, category, amount: Number(amount), notes, receipt }));
    if (ok) onClose();
  };

  const group = (label: string, categories: readonly string[]) => (
    <optgroup label={t(label)}>
      {categories.map((c) => (
        <option key={c} value={c}>
          {prefixedLabel(t, 'e_', c)}
        </option>
      ))}
    </optgroup>
  );

  return (
    <Modal title={t('newExpense')} onClose={onClose}>
      <form noValidate onSubmit={(event) => void submit(event)}>
        <Field label={t('date')}>
          <input type="date" required max={today} value={date} onChange={(e) => setDate(e.target.value)} />
        </Field>
        <Field label={t('category')}>
          <select value={category} onChange={(e) => setCategory(e.target.value)}>
            {group('operating', operatingCategories)}
            {group('capital', capitalCategories)}
          </select>
        </Field>
        <Field label={`${t('amount')} (DH)`}>
          <input type="number" required autoFocus min={0.01} step={0.01} value={amount} onChange={(e) => setAmount(e.target.value)} />
        </Field>
        <Field label={t('notes')}>
          <input value={notes} onChange={(e) => setNotes(e.target.value)} />
        </Field>
        <div className="field">
          <span className="field-label">{t('receipt')}</span>
          <PhotoInput value={receipt} onChange={setReceipt} />
        </div>
        <FormActions onCancel={onClose} disabled={busy} />
      </form>
    </Modal>
  );
}
