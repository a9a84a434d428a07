// The dialog that creates or edits a zone.
import { useState, type FormEvent } from 'react';
import { DomainError } from '../../../data/domainError';
import type { ZoneRow } from '../../../data/zones';
import { useApp } from '../../../shared/AppContext';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { useRun } from '../../../shared/useRun';
import { Field, Modal } from '../../../shared/widgets';
import { FormActions } from '../../../shared/widgets/FormActions';

export function ZoneDialog({ zone, onClose }: { zone?: ZoneRow; onClose: () => void }) {
  const { repo } = useApp();
  const { t } = useI18n();
  const { run, busy } = useRun();
  const [name, setName] = useState(zone?.name ?? '');
  const [capacity, setCapacity] = useState(zone?.capacity ? String(zone.capacity) : '');
  const [notes, setNotes] = useState(zone?.notes ?? '');

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const cap = Number(capacity);
    const ok = await run(async () => {
      // A capacity is a whole number of heads, never below 0.
      if (capacity !== '' && !(Number.isInteger(cap) && cap >= 0)) throw new DomainError('bad_count');
      await repo.saveZone({ id: zone?.id, name, capacity: capacity === '' || cap === 0 ? null : cap, notes });
    });
    if (ok) onClose();
  };

  return (
    <Modal title={zone ? `${t('edit')} ${zone.name}` : t('newZone')} onClose={onClose}>
      <form noValidate onSubmit={(event) => void submit(event)}>
        <Field label={t('zoneName')}>
          <input autoFocus required value={name} onChange={(e) => setName(e.target.value)} />
        </Field>
        <Field label={`${t('capacity')} (${t('heads')})`}>
          <input type="number" min={0} value={capacity} onChange={(e) => setCapacity(e.target.value)} />
        </Field>
        <Field label={t('notes')}>
          <input value={notes} onChange={(e) => setNotes(e.target.value)} />
        </Field>
        <FormActions onCancel={onClose} disabled={busy} />
      </form>
    </Modal>
  );
}
