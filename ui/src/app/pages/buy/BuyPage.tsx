// Buying an animal, a ewe possibly with up to three lambs at foot: one save
// records the purchase, the animals and the expense, then opens the card.
import { useState, type FormEvent } from 'react';
import { today as localToday } from '../../../data/dates';
import { useApp } from '../../../shared/AppContext';
import { fieldReader } from '../../../shared/formFields';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { useRun } from '../../../shared/useRun';
import { BreedSelect, Card, DecimalInput, Field, FormActions, LambRows, PhotoInput, Segmented, SegmentedField, WholeInput, ZoneSelect } from '../../../shared/widgets';
import { MAX_LAMBS, blankBuy, kindOf, purchaseOf, withKind, type BuyForm, type LambRow } from './purchaseForm';

export function BuyPage() {
  const { repo, go } = useApp();
  const { t } = useI18n();
  const { run, busy } = useRun();
  const today = localToday();
  const [form, setForm] = useState<BuyForm>(() => blankBuy(today));
  const set = (changes: Partial<BuyForm>) => setForm((old) => ({ ...old, ...changes }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const read = fieldReader(event.currentTarget);
    await run(async () => {
      const { animalId } = await repo.buyAnimal(purchaseOf(form, read, t));
      setForm(blankBuy(localToday()));
      go('animal', animalId);
    }, t('buyDone'));
  };

  return (
    <div className="page">
      <div className="page-head">
        <h2>🛒 {t('buyTitle')}</h2>
      </div>
      <Card>
        <form noValidate onSubmit={(event) => void submit(event)}>
          <div className="form-grid">
            <Field label={t('date')}>
              <input type="date" name="date" required max={today} value={form.date} onChange={(e) => set({ date: e.target.value })} />
            </Field>
            <Field label={`${t('totalPrice')} (DH)`}>
              <DecimalInput
                name="price"
                required
                autoFocus
                value={form.price}
                onChange={(e) => set({ price: e.target.value })}
              />
            </Field>
            <Field label={t('source')}>
              <input value={form.source} onChange={(e) => set({ source: e.target.value })} />
            </Field>
            <SegmentedField
              label={t('sex')}
              value={kindOf(form)}
              onChange={(kind) => setForm((old) => withKind(old, kind))}
              options={[
                { value: 'ewe', label: '♀ ' + t('c_ewe') },
                { value: 'ram', label: '🐏 ' + t('c_ram') },
                { value: 'hawli', label: '♂ ' + t('c_hawli') },
              ]}
            />
            <Field label={t('breed')}>
              <BreedSelect value={form.breed} onChange={(breed) => set({ breed })} />
            </Field>
            <Field label={t('zone')}>
              <ZoneSelect value={form.zone} onChange={(zone) => set({ zone })} />
            </Field>
            <Field label={t('ageMonths')}>
              <WholeInput name="ageMonths" value={form.ageMonths} onChange={(e) => set({ ageMonths: e.target.value })} />
            </Field>
            <Field label={t('earTag')}>
              <input value={form.earTag} onChange={(e) => set({ earTag: e.target.value })} />
            </Field>
          </div>
          {form.sex === 'F' ? (
            <div className="lamb-box">
              <label className="check-row big">
                <input type="checkbox" checked={form.withLamb} onChange={(e) => set({ withLamb: e.target.checked })} />
                {'🍼 ' + t('boughtWithLamb')}
              </label>
              {form.withLamb ? (
                <LambRows
                  lambs={form.lambs}
                  max={MAX_LAMBS}
                  onChange={(lambs) => set({ lambs })}
                  newLamb={(lambs): LambRow => ({ sex: 'F', ageDays: lambs[0]?.ageDays ?? '' })}
                >
                  {(lamb, setLamb, i) => (
                    <>
                      <Segmented
                        label={t('sex')}
                        value={lamb.sex}
                        onChange={(sex) => setLamb({ sex })}
                        options={[
                          { value: 'F', label: '♀' },
                          { value: 'M', label: '♂' },
                        ]}
                      />
                      <label className="inline-field">
                        {t('lambAge')}
                        <WholeInput name={`lambAge-${i}`} value={lamb.ageDays} onChange={(e) => setLamb({ ageDays: e.target.value })} />
                      </label>
                    </>
                  )}
                </LambRows>
              ) : null}
            </div>
          ) : null}
          <Field label={t('notes')}>
            <textarea rows={2} value={form.notes} onChange={(e) => set({ notes: e.target.value })} />
          </Field>
          <PhotoInput value={form.photo} onChange={(photo) => set({ photo })} />
          <FormActions disabled={busy} />
        </form>
      </Card>
    </div>
  );
}
