// The death of one active animal, with its day and cause.
import { useState, type FormEvent } from 'react';
import { today as localToday } from '../data/dates';
import { useApp } from '../shared/AppContext';
import { fieldReader } from '../shared/formFields';
import { useI18n } from '../shared/i18n/I18nContext';
import { useLoad } from '../shared/useLoad';
import { useRun } from '../shared/useRun';
import { AnimalSelect, Field, FormActions, LoadError, Modal, DateInput } from '../shared/widgets';

export interface DeathDialogProps {
  onClose: () => void;
  /** The animal chosen when the dialog opens (its card). */
  animalId?: number | null;
}

export function DeathDialog({ onClose, animalId }: DeathDialogProps) {
  const { repo } = useApp();
  const { t } = useI18n();
  const { run, busy } = useRun();
  const today = localToday();
  const [animal, setAnimal] = useState<number | null>(animalId ?? null);
  const [date, setDate] = useState(today);
  const [cause, setCause] = useState('');
  const [animals, reload, error] = useLoad(() => repo.listAnimals({ status: 'active' }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (animal == null) return;
    const read = fieldReader(event.currentTarget);
    const ok = await run(
      () =>
        repo.exitAnimal({
          id: animal,
          status: 'dead',
          date: read.date(date, { name: 'date', label: t('date'), latest: today })!,
          reason: cause,
        }),
      t('deathDone'),
    );
    if (ok) onClose();
  };

  return (
    <Modal title={'✝ ' + t('recordDeath')} onClose={onClose}>
      <form noValidate onSubmit={(event) => void submit(event)}>
        {animals ? null : <LoadError error={error} onRetry={reload} />}
        <Field label={t('animals')}>
          <AnimalSelect animals={animals ?? []} value={animal} onChange={setAnimal} required />
        </Field>
        <Field label={t('date')}>
          <DateInput name="date" required max={today} value={date} onChange={(e) => setDate(e.target.value)} />
        </Field>
        <Field label={t('cause')}>
          <input value={cause} onChange={(e) => setCause(e.target.value)} />
        </Field>
        <FormActions onCancel={onClose} disabled={busy || animal == null} danger />
      </form>
    </Modal>
  );
}
