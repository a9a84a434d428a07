// The dialog of a money entry made by hand, an income or an expense: its day
// (today at most), category, amount and notes, then any fields of its own.
import { useState, type FormEvent, type ReactNode } from 'react';
import { today as localToday } from '../../data/dates';
import { fieldReader } from '../formFields';
import { useI18n } from '../i18n/I18nContext';
import { useRun } from '../useRun';
import { Field } from './Field';
import { FormActions } from './FormActions';
import { Modal } from './Modal';
import { DecimalInput } from './NumberInputs';

export interface MoneyEntry {
  date: string;
  category: string;
  amount: number;
  notes: string;
}

export interface MoneyEntryDialogProps {
  title: string;
  /** The category chosen when the dialog opens. */
  category: string;
  /** The category select's options. */
  options: ReactNode;
  /** Records the entry; the dialog closes once it has, and stays open with the form as it was on a refusal. */
  save: (entry: MoneyEntry) => Promise<unknown>;
  onClose: () => void;
  /** Fields after the notes. */
  children?: ReactNode;
}

export function MoneyEntryDialog({ title, category: first, options, save, onClose, children }: MoneyEntryDialogProps) {
  const { t } = useI18n();
  const { run, busy } = useRun();
  const today = localToday();
  const [date, setDate] = useState(today);
  const [category, setCategory] = useState(first);
  const [amount, setAmount] = useState('');
  const [notes, setNotes] = useState('');

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const read = fieldReader(event.currentTarget);
    const ok = await run(() =>
      save({
        date: read.date(date, { name: 'date', label: t('date'), latest: today })!,
        category,
        amount: read.money(amount, { name: 'amount', label: t('amount'), required: true, min: 0.01 })!,
        notes,
      }),
    );
    if (ok) onClose();
  };

  return (
    <Modal title={title} onClose={onClose}>
      <form noValidate onSubmit={(event) => void submit(event)}>
        <Field label={t('date')}>
          <input type="date" name="date" required max={today} value={date} onChange={(e) => setDate(e.target.value)} />
        </Field>
        <Field label={t('category')}>
          <select value={category} onChange={(e) => setCategory(e.target.value)}>
            {options}
          </select>
        </Field>
        <Field label={`${t('amount')} (DH)`}>
          <DecimalInput name="amount" required autoFocus value={amount} onChange={(e) => setAmount(e.target.value)} />
        </Field>
        <Field label={t('notes')}>
          <input value={notes} onChange={(e) => setNotes(e.target.value)} />
        </Field>
        {children}
        <FormActions onCancel={onClose} disabled={busy} />
      </form>
    </Modal>
  );
}
