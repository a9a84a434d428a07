// A lambing of one to four lambs; live lambs become animals of the flock.
import { useState, type FormEvent } from 'react';
import { today as localToday } from '../data/dates';
import { useApp } from '../shared/AppContext';
import { fieldReader } from '../shared/formFields';
import { useI18n } from '../shared/i18n/I18nContext';
import { fill } from '../shared/i18n/translator';
import { useLoad } from '../shared/useLoad';
import { useRun } from '../shared/useRun';
import { AnimalSelect, DecimalInput, Field, FormActions, LambRows, LoadError, Modal, Segmented, DateInput } from '../shared/widgets';

export const MAX_LAMBS = 4;

interface LambDraft {
  sex: 'F' | 'M';
  alive: boolean;
  weight: string;
}

const newLamb = (): LambDraft => ({ sex: 'F', alive: true, weight: '' });

export interface BirthDialogProps {
  onClose: () => void;
  /** The ewe chosen when the dialog opens (her card). */
  eweId?: number | null;
}

export function BirthDialog({ onClose, eweId }: BirthDialogProps) {
  const { repo } = useApp();
  const { t } = useI18n();
  const { run, busy } = useRun();
  const today = localToday();
  const [ewe, setEwe] = useState<number | null>(eweId ?? null);
  const [sire, setSire] = useState<number | null>(null);
  const [date, setDate] = useState(today);
  const [notes, setNotes] = useState('');
  const [lambs, setLambs] = useState<LambDraft[]>([newLamb()]);
  const [all, reloadAll, allError] = useLoad(() => repo.listAnimals({ status: 'all' }));
  const ewes = (all ?? []).filter((a) => a.sex === 'F' && a.status === 'active');
  const rams = (all ?? []).filter((a) => a.sex === 'M' && a.category === 'ram');

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (ewe == null) return;
    const read = fieldReader(event.currentTarget);
    const ok = await run(() =>
      repo.recordBirth({
        eweId: ewe,
        sireId: sire,
        date: read.date(date, { name: 'date', label: t('date'), latest: today })!,
        notes,
        lambs: lambs.map((l, i) => ({
          sex: l.sex,
          alive: l.alive,
          weight: read.decimal(l.weight, { name: `weight-${i}`, label: fill(t('lambWeightN'), { n: i + 1 }) }),
        })),
      }),
    );
    if (ok) onClose();
  };

  return (
    <Modal title={t('newBirth')} onClose={onClose} wide>
      <form noValidate onSubmit={(event) => void submit(event)}>
        {all ? null : <LoadError error={allError} onRetry={reloadAll} />}
        <div className="form-grid">
          <Field label={t('ewe')}>
            <AnimalSelect animals={ewes} value={ewe} onChange={setEwe} required />
          </Field>
          <Field label={t('sire')}>
            <AnimalSelect animals={rams} value={sire} onChange={setSire} placeholder={t('unknown')} />
          </Field>
          <Field label={t('date')}>
            <DateInput name="date" required max={today} value={date} onChange={(e) => setDate(e.target.value)} />
          </Field>
        </div>
        <div className="lamb-box">
          <LambRows lambs={lambs} max={MAX_LAMBS} onChange={setLambs} newLamb={newLamb}>
            {(lamb, set, i) => (
              <>
                <Segmented
                  label={t('sex')}
                  value={lamb.sex}
                  onChange={(sex) => set({ sex })}
                  options={[
                    { value: 'F', label: '♀ ' + t('female') },
                    { value: 'M', label: '♂ ' + t('male') },
                  ]}
                />
                <Segmented
                  label={t('status')}
                  value={lamb.alive}
                  onChange={(alive) => set({ alive })}
                  options={[
                    { value: true, label: t('alive') },
                    { value: false, label: t('bornDead'), danger: true },
                  ]}
                />
                <label className="inline-field">
                  {`${t('weight')} (${t('kg')})`}
                  <DecimalInput name={`weight-${i}`} value={lamb.weight} onChange={(e) => set({ weight: e.target.value })} />
                </label>
              </>
            )}
          </LambRows>
        </div>
        <Field label={t('notes')}>
          <input value={notes} onChange={(e) => setNotes(e.target.value)} />
        </Field>
        <FormActions onCancel={onClose} disabled={busy || ewe == null} />
      </form>
    </Modal>
  );
}
