// The farm's treatment types: added here, paused and taken up again, never
// deleted (their past treatments keep them).
import { useState, type FormEvent } from 'react';
import type { TreatmentKind } from '../data/treatments';
import { NAME_MAX_CHARS } from '../data/checks';
import { useApp } from '../shared/AppContext';
import { fieldReader } from '../shared/formFields';
import { useI18n } from '../shared/i18n/I18nContext';
import { useLoad } from '../shared/useLoad';
import { useRun } from '../shared/useRun';
import { Empty, Modal, Pending, prefixedLabel } from '../shared/widgets';

export const treatmentKinds: readonly TreatmentKind[] = ['vaccine', 'medicine', 'deworming', 'other'];

export function TreatmentTypesDialog({ onClose }: { onClose: () => void }) {
  const { repo } = useApp();
  const { t } = useI18n();
  const { run, busy } = useRun();
  const [name, setName] = useState('');
  const [kind, setKind] = useState<TreatmentKind>('vaccine');
  const [types, reload, error] = useLoad(() => repo.listTreatmentTypes(true));

  const add = async (event: FormEvent) => {
    event.preventDefault();
    const read = fieldReader(event.currentTarget);
    const ok = await run(() => repo.saveTreatmentType({ name: read.text(name, { name: 'name', label: t('name'), required: true }), kind }));
    if (ok) setName('');
  };

  return (
    <Modal title={t('types')} onClose={onClose}>
      <form className="row" noValidate onSubmit={(event) => void add(event)}>
        <input
          name="name"
          required
          maxLength={NAME_MAX_CHARS}
          autoFocus
          aria-label={t('name')}
          placeholder={t('name')}
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        <select aria-label={t('type')} value={kind} onChange={(e) => setKind(e.target.value as TreatmentKind)}>
          {treatmentKinds.map((k) => (
            <option key={k} value={k}>
              {prefixedLabel(t, 'k_', k)}
            </option>
          ))}
        </select>
        <button type="submit" className="btn primary" disabled={busy}>
          {'+ ' + t('add')}
        </button>
      </form>
      {!types ? (
        <Pending error={error} onRetry={reload} />
      ) : types.length === 0 ? (
        <Empty>{t('noTypes')}</Empty>
      ) : (
        <table className="table">
          <tbody>
            {types.map((type) => (
              <tr key={type.id} className={type.active ? undefined : 'dim'}>
                <td>
                  <b>{type.name}</b>
                </td>
                <td>{prefixedLabel(t, 'k_', type.kind)}</td>
                <td className="muted">
                  {`${type.uses} ${t('uses')}` + (type.active ? '' : ` · ${t('inactive')}`)}
                </td>
                <td>
                  <button
                    type="button"
                    className="btn small"
                    disabled={busy}
                    aria-label={`${type.active ? '⏸' : '▶'} ${type.name}`}
                    onClick={() => void run(() => repo.saveTreatmentType({ ...type, active: !type.active }))}
                  >
                    {type.active ? '⏸' : '▶'}
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </Modal>
  );
}
