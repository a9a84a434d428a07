// The dialog that creates or edits a zone.
import { useState, type FormEvent } from 'react';
import type { ZoneRow } from '../../../data/zones';
import { NAME_MAX_CHARS } from '../../../data/checks';
import { useApp } from '../../../shared/AppContext';
import { fieldReader } from '../../../shared/formFields';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { useRun } from '../../../shared/useRun';
import { Field, Modal, WholeInput } from '../../../shared/widgets';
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
    const read = fieldReader(event.currentTarget);
    const ok = await run(async () => {
      const zoneName = read.text(name, { name: 'name', label: t('zoneName'), required: true });
      // A capacity is a whole number of heads, never below 0.
      const cap = read.whole(capacity, { name: 'capacity', label: t('capacity') });
      await repo.saveZone({ id: zone?.id, name: zoneName, capacity: cap || null, notes });
    });
    if (ok) onClose();
  };

  return (
    <Modal title={zone ? `${t('edit')} ${zone.name}` : t('newZone')} onClose={onClose}>
      <form noValidate onSubmit={(event) => void submit(event)}>
        <Field label={t('zoneName')}>
          <input name="name" autoFocus required maxLength={NAME_MAX_CHARS} value={name} onChange={(e) => setName(e.target.value)} />
        </Field>
        <Field label={`${t('capacity')} (${t('heads')})`}>
          <WholeInput name="capacity" value={capacity} onChange={(e) => setCapacity(e.target.value)} />
        </Field>
        <Field label={t('notes')}>
          <input value={notes} onChange={(e) => setNotes(e.target.value)} />
        </Field>
        <FormActions onCancel={onClose} disabled={busy} />
      </form>
    </Modal>
  );
}
