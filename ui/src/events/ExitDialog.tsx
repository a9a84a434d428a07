// An animal leaves the flock: sold, dead or culled, with its day, price,
// buyer, weight and reason.
import { useState, type FormEvent } from 'react';
import type { AnimalCard } from '../data/animals';
import { today as localToday } from '../data/dates';
import { useApp } from '../shared/AppContext';
import { fieldReader } from '../shared/formFields';
import { useI18n } from '../shared/i18n/I18nContext';
import { useRun } from '../shared/useRun';
import { DecimalInput, Field, FormActions, Modal, SegmentedField } from '../shared/widgets';

type ExitStatus = 'sold' | 'dead' | 'culled';

export function ExitDialog({ animal, onClose }: { animal: AnimalCard['animal']; onClose: () => void }) {
  const { repo } = useApp();
  const { t } = useI18n();
  const { run, busy } = useRun();
  const today = localToday();
  const [status, setStatus] = useState<ExitStatus>('culled');
  const [date, setDate] = useState(today);
  const [price, setPrice] = useState('');
  const [buyer, setBuyer] = useState('');
  const [weight, setWeight] = useState('');
  const [reason, setReason] = useState('');

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const read = fieldReader(event.currentTarget);
    const ok = await run(async () => {
      const day = read.date(date, { name: 'date', label: t('date'), latest: today })!;
      // A death has no price nor weight: those fields are hidden then.
      const sold = status !== 'dead';
      await repo.exitAnimal({
        id: animal.id,
        status,
        date: day,
        price: sold ? read.money(price, { name: 'price', label: t('price'), required: status === 'sold' }) : null,
        buyer,
        weight: sold ? read.decimal(weight, { name: 'weight', label: t('weight') }) : null,
        reason,
      });
    });
    if (ok) onClose();
  };

  return (
    <Modal title={animal.code} onClose={onClose}>
      <form noValidate onSubmit={(event) => void submit(event)}>
        <SegmentedField
          label={t('status')}
          value={status}
          onChange={setStatus}
          options={[
            { value: 'sold', label: '💵 ' + t('sell') },
            { value: 'dead', label: '✝ ' + t('markDead') },
            { value: 'culled', label: '⛔ ' + t('cull') },
          ]}
        />
        <Field label={t('date')}>
          <input type="date" name="date" required max={today} value={date} onChange={(e) => setDate(e.target.value)} />
        </Field>
        {status !== 'dead' ? (
          <>
            <Field label={t('price')}>
              <DecimalInput name="price" required={status === 'sold'} value={price} onChange={(e) => setPrice(e.target.value)} />
            </Field>
            <Field label={t('buyer')}>
              <input value={buyer} onChange={(e) => setBuyer(e.target.value)} />
            </Field>
            <Field label={`${t('weight')} (${t('kg')})`}>
              <DecimalInput name="weight" value={weight} onChange={(e) => setWeight(e.target.value)} />
            </Field>
          </>
        ) : null}
        <Field label={t('reason')}>
          <input value={reason} onChange={(e) => setReason(e.target.value)} />
        </Field>
        <FormActions onCancel={onClose} disabled={busy} />
      </form>
    </Modal>
  );
}
