// An income other than a sale: wool, milk, manure or other.
import { useState, type FormEvent } from 'react';
import { today as localToday } from '../../data/dates';
import { incomeCategories } from '../../data/rules';
import { useApp } from '../AppContext';
import { useI18n } from '../i18n/I18nContext';
import { useRun } from '../useRun';
import { Field, FormActions, Modal, prefixedLabel } from '../widgets';

export function IncomeDialog({ onClose }: { onClose: () => void }) {
  const { repo } = useApp();
  const { t } = useI18n();
  const { run, busy } = useRun();
  const today = localToday();
  const [date, setDate] = useState(today);
  const [category, setCategory] = useState<string>('wool');
  const [amount, setAmount] = useState('');
  const [notes, setNotes] = useState('');

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const ok = await run(() => repo.addIncome({ date, category, amount: Number(amount), notes }));
    if (ok) onClose();
  };

  return (
    <Modal title={t('otherIncome')} onClose={onClose}>
      <form noValidate onSubmit={(event) => void submit(event)}>
        <Field label={t('date')}>
          <input type="date" required max={today} value={date} onChange={(e) => setDate(e.target.value)} />
        </Field>
        <Field label={t('category')}>
          <select value={category} onChange={(e) => setCategory(e.target.value)}>
            {incomeCategories.map((c) => (
              <option key={c} value={c}>
                {prefixedLabel(t, 'i_', c)}
              </option>
            ))}
          </select>
        </Field>
        <Field label={`${t('amount')} (DH)`}>
          <input type="number" required autoFocus min={0.01} step={0.01} value={amount} onChange={(e) => setAmount(e.target.value)} />
        </Field>
        <Field label={t('notes')}>
          <input value={notes} onChange={(e) => setNotes(e.target.value)} />
        </Field>
        <FormActions onCancel={onClose} disabled={busy} />
      </form>
    </Modal>
  );
}
