// The animal form: enters animals already on the farm, one or a group, or
// edits one animal from the full row of its card.
import { useId, useState, type FormEvent } from 'react';
import type { AnimalCard } from '../../../data/animals';
import { addMonths, today as localToday } from '../../../data/dates';
import type { AnimalInput } from '../../../data/repository';
import { defaultBreed } from '../../../data/rules';
import { useApp } from '../../../shared/AppContext';
import { fieldReader } from '../../../shared/formFields';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { useLoad } from '../../../shared/useLoad';
import { useRun } from '../../../shared/useRun';
import {
  AnimalSelect,
  BreedSelect,
  DecimalInput,
  Field,
  FormActions,
  LoadError,
  Modal,
  PhotoInput,
  readDecimal,
  SegmentedField,
  WholeInput,
  ZoneSelect,
  DateInput,
} from '../../../shared/widgets';
import { ageField, blankAnimal, countOf, editValues, fieldText, readAnimalForm } from './animalFormState';

export interface AnimalFormProps {
  /** The `animal` of `getAnimal`, to edit; absent to add. */
  animal?: AnimalCard['animal'];
  onClose: () => void;
}

export function AnimalForm({ animal, onClose }: AnimalFormProps) {
  const { repo, settings } = useApp();
  const { t } = useI18n();
  const { run, busy } = useRun();
  const today = localToday();
  const [form, setForm] = useState<AnimalInput>(() => (animal ? editValues(animal) : blankAnimal(today, defaultBreed(settings))));
  const [countText, setCountText] = useState('1');
  const [ageMode, setAgeMode] = useState(animal ? !!animal.birth_date_estimated : true);
  const [ageText, setAgeText] = useState(() => ageField(form.birth_date, today));
  // The age field as the form filled it stands for the form's date; only an age typed replaces it.
  const [ageTyped, setAgeTyped] = useState(false);
  const ageLabel = useId();
  const [all, reloadAll, allError] = useLoad(() => repo.listAnimals({ status: 'all' }));
  const count = animal ? 1 : countOf(countText);
  const set = (changes: Partial<AnimalInput>) => setForm((old) => ({ ...old, ...changes }));

  const dams = (all ?? []).filter((a) => a.sex === 'F' && a.id !== animal?.id);
  const sires = (all ?? []).filter(
    (a) => a.sex === 'M' && a.id !== animal?.id && (a.is_breeder || a.id === form.sire_id),
  );

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const read = fieldReader(event.currentTarget);
    const ok = await run(async () => {
      const fields = { countText: animal ? null : countText, ageText: ageMode && ageTyped ? ageText : null, today };
      const { animal: record, count: n } = readAnimalForm(form, fields, read, t);
      if (animal) await repo.updateAnimal(animal.id, record);
      else await repo.addInitialAnimals(record, n);
    });
    if (ok) onClose();
  };

  return (
    <Modal title={animal ? `${t('edit')} ${animal.code}` : t('addAnimal')} onClose={onClose} wide>
      <form noValidate onSubmit={(event) => void submit(event)}>
        {all ? null : <LoadError error={allError} onRetry={reloadAll} />}
        <div className="form-grid">
          <SegmentedField
            label={t('sex')}
            value={form.sex === 'M' ? 'M' : 'F'}
            onChange={(sex) => set({ sex })}
            options={[
              { value: 'F', label: '♀ ' + t('female') },
              { value: 'M', label: '♂ ' + t('male') },
            ]}
          />
          {form.sex === 'M' ? (
            <SegmentedField
              label={t('breederQ')}
              value={!!form.is_breeder}
              onChange={(is_breeder) => set({ is_breeder })}
              options={[
                { value: true, label: '🐏 ' + t('breeder') },
                { value: false, label: t('fattening') },
              ]}
            />
          ) : null}
          {animal ? null : (
            <Field label={t('count')} hint={count > 1 ? t('addGroup') : undefined}>
              <WholeInput name="count" value={countText} onChange={(e) => setCountText(e.target.value)} />
            </Field>
          )}
          <Field label={t('breed')}>
            <BreedSelect value={form.breed} onChange={(breed) => set({ breed })} />
          </Field>
          {animal ? null : (
            <Field label={t('zone')}>
              <ZoneSelect value={form.zone_id} onChange={(zone_id) => set({ zone_id })} />
            </Field>
          )}
          {/* The toggle sits outside the label: only the input is named by it. */}
          <div className="field">
            <span className="field-label" id={ageLabel}>
              {ageMode ? t('ageMonths') : t('birthDate')}
            </span>
            <span className="inline-row">
              {ageMode ? (
                <WholeInput
                  name="age"
                  aria-labelledby={ageLabel}
                  value={ageText}
                  onChange={(e) => {
                    setAgeText(e.target.value);
                    setAgeTyped(true);
                    // The date follows a readable age; the save reads the age itself.
                    const months = readDecimal(e.target.value);
                    if (e.target.value.trim() === '') set({ birth_date: null, birth_date_estimated: true });
                    else if (Number.isInteger(months) && months >= 0) set({ birth_date: addMonths(today, -months), birth_date_estimated: true });
                  }}
                />
              ) : (
                <DateInput
                  name="birthDate"
                  aria-labelledby={ageLabel}
                  max={today}
                  value={form.birth_date ?? ''}
                  onChange={(e) => set({ birth_date: e.target.value || null, birth_date_estimated: false })}
                />
              )}
              <button
                type="button"
                className="btn small"
                aria-label={ageMode ? t('birthDate') : t('ageMonths')}
                onClick={() => {
                  if (!ageMode) {
                    setAgeText(ageField(form.birth_date, today));
                    setAgeTyped(false);
                  }
                  setAgeMode(!ageMode);
                }}
              >
                {ageMode ? '📅' : '#'}
              </button>
            </span>
          </div>
          {count === 1 ? (
            <>
              <Field label={t('earTag')}>
                <input value={form.ear_tag ?? ''} onChange={(e) => set({ ear_tag: e.target.value })} />
              </Field>
              <Field label={t('name')}>
                <input value={form.name ?? ''} onChange={(e) => set({ name: e.target.value })} />
              </Field>
            </>
          ) : null}
          <Field label={t('dam')}>
            <AnimalSelect animals={dams} value={form.dam_id} onChange={(dam_id) => set({ dam_id })} placeholder={t('unknown')} />
          </Field>
          <Field label={t('sire')}>
            <AnimalSelect animals={sires} value={form.sire_id} onChange={(sire_id) => set({ sire_id })} placeholder={t('unknown')} />
          </Field>
          {animal?.origin === 'purchased' ? (
            <AmountField name="purchasePrice" label={t('purchasePrice')} value={form.purchase_price} onChange={(purchase_price) => set({ purchase_price })} />
          ) : null}
          {animal?.origin === 'born' ? (
            <AmountField name="birthWeight" label={t('birthWeight')} value={form.birth_weight} onChange={(birth_weight) => set({ birth_weight })} />
          ) : null}
        </div>
        <Field label={t('notes')}>
          <textarea rows={2} value={form.notes ?? ''} onChange={(e) => set({ notes: e.target.value })} />
        </Field>
        {count === 1 ? <PhotoInput value={form.photo} onChange={(photo) => set({ photo })} /> : null}
        <FormActions onCancel={onClose} disabled={busy}>
          {t('save') + (count > 1 ? ` (${count})` : '')}
        </FormActions>
      </form>
    </Modal>
  );
}

/** A price or weight kept as typed; the save reads it. */
function AmountField(props: { name: string; label: string; value: unknown; onChange: (value: string) => void }) {
  return (
    <Field label={props.label}>
      <DecimalInput name={props.name} value={fieldText(props.value)} onChange={(e) => props.onChange(e.target.value)} />
    </Field>
  );
}
