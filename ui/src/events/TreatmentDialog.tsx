// One treatment given at once to the flock, the ewes, the lambs, a zone
// (some of its animals left out) or animals picked one by one.
import { useMemo, useState, type FormEvent } from 'react';
import { today as localToday } from '../data/dates';
import type { AnimalRow } from '../data/animals';
import { DomainError } from '../data/domainError';
import { useApp } from '../shared/AppContext';
import { enterRuns, fieldReader } from '../shared/formFields';
import { useI18n } from '../shared/i18n/I18nContext';
import { useLoad } from '../shared/useLoad';
import { useRun } from '../shared/useRun';
import { DecimalInput, Field, FormActions, Modal, Pending, SegmentedField, ZoneSelect, prefixedLabel, DateInput } from '../shared/widgets';
import { PickList } from './PickList';
import { targetIds, targetModes, type TargetMode } from './targets';

export interface TreatmentDialogProps {
  onClose: () => void;
  /** Animals picked in advance (the lamb alerts). */
  presetIds?: readonly number[];
}

export function TreatmentDialog({ onClose, presetIds }: TreatmentDialogProps) {
  const { repo } = useApp();
  const { t } = useI18n();
  const { run, busy } = useRun();
  const today = localToday();
  const [typeId, setTypeId] = useState('');
  const [date, setDate] = useState(today);
  const [dose, setDose] = useState('');
  const [cost, setCost] = useState('');
  const [nextDate, setNextDate] = useState('');
  const [notes, setNotes] = useState('');
  const [mode, setMode] = useState<TargetMode>(presetIds?.length ? 'pick' : 'all');
  const [picked, setPicked] = useState<readonly number[]>(presetIds ?? []);
  const [zone, setZone] = useState<number | null>(null);
  const [excluded, setExcluded] = useState<ReadonlySet<number>>(new Set());
  const [search, setSearch] = useState('');
  const [data, reload, error] = useLoad(async () => {
    const [types, animals, { zones }] = await Promise.all([
      repo.listTreatmentTypes(),
      repo.listAnimals({ status: 'active' }),
      repo.listZones(),
    ]);
    return { types, animals, zones };
  });
  const animals = useMemo((): AnimalRow[] => data?.animals ?? [], [data]);
  const targets = useMemo(
    () => targetIds(animals, { mode, picked, zone, excluded }),
    [animals, mode, picked, zone, excluded],
  );
  const zoneAnimals = useMemo(() => animals.filter((a) => a.zone_id === zone), [animals, zone]);
  const pickShown = useMemo(() => {
    const needle = search.trim().toLowerCase();
    const chosen = new Set(picked);
    return animals.filter(
      (a) => chosen.has(a.id) || !needle || [a.code, a.ear_tag ?? '', a.name ?? ''].some((s) => s.toLowerCase().includes(needle)),
    );
  }, [animals, picked, search]);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const zoneName = mode === 'zone' ? (data?.zones.find((z) => z.id === zone)?.name ?? null) : null;
    const read = fieldReader(event.currentTarget);
    const ok = await run(async () => {
      const day = read.date(date, { name: 'date', label: t('date'), latest: today })!;
      const next = read.date(nextDate, { name: 'nextDate', label: t('nextDate'), required: false });
      // The date input's limit stops a picked day; a typed one is stopped here.
      if (next && next < day) throw new DomainError('next_before_date');
      await repo.recordTreatment({
        date: day,
        typeId: typeId === '' ? null : Number(typeId),
        animalIds: targets,
        dose,
        cost: read.money(cost, { name: 'cost', label: t('cost') }) ?? 0,
        nextDate: next,
        notes,
        zoneName,
      });
    });
    if (ok) onClose();
  };

  // Enter in the tag field picks the animal of that ear tag or code, or the only one listed.
  const pickByTag = () => {
    const needle = search.trim().toLowerCase();
    if (!needle) return;
    const exact = animals.find((a) => a.code.toLowerCase() === needle || (a.ear_tag ?? '').trim().toLowerCase() === needle);
    const listed = pickShown.filter((a) => !picked.includes(a.id));
    const found = exact ?? (listed.length === 1 ? listed[0] : undefined);
    if (!found) return;
    togglePick(found.id, true);
    setSearch('');
  };
  const togglePick = (id: number, on: boolean) =>
    setPicked((old) => (on ? (old.includes(id) ? old : [...old, id]) : old.filter((x) => x !== id)));
  const toggleZone = (id: number, on: boolean) =>
    setExcluded((old) => {
      const next = new Set(old);
      if (on) next.delete(id);
      else next.add(id);
      return next;
    });

  return (
    <Modal title={t('newTreatment')} onClose={onClose} wide>
      {!data ? (
        <Pending error={error} onRetry={reload} />
      ) : (
        <form noValidate onSubmit={(event) => void submit(event)}>
          <div className="form-grid">
            <Field label={t('type')}>
              <select required value={typeId} onChange={(e) => setTypeId(e.target.value)}>
                <option value="">—</option>
                {data.types.map((type) => (
                  <option key={type.id} value={String(type.id)}>
                    {`${type.name} (${prefixedLabel(t, 'k_', type.kind)})`}
                  </option>
                ))}
              </select>
            </Field>
            <Field label={t('date')}>
              <DateInput name="date" required max={today} value={date} onChange={(e) => setDate(e.target.value)} />
            </Field>
            <Field label={t('dose')}>
              <input value={dose} onChange={(e) => setDose(e.target.value)} />
            </Field>
            <Field label={`${t('cost')} (DH)`}>
              <DecimalInput name="cost" value={cost} onChange={(e) => setCost(e.target.value)} />
            </Field>
            <Field label={t('nextDate')}>
              <DateInput name="nextDate" min={date} value={nextDate} onChange={(e) => setNextDate(e.target.value)} />
            </Field>
          </div>
          <SegmentedField
            label={`${t('target')} — ${targets.length} ${t('selected')}`}
            value={mode}
            onChange={setMode}
            options={targetModes.map((m) => ({ value: m, label: t(`t_${m}`) }))}
          />
          {mode === 'zone' ? (
            <>
              <Field label={t('zone')}>
                <ZoneSelect
                  allowNone={false}
                  value={zone}
                  onChange={(id) => {
                    setZone(id);
                    setExcluded(new Set());
                  }}
                />
              </Field>
              {zone == null ? null : zoneAnimals.length === 0 ? (
                <p className="muted">{t('zoneEmpty')}</p>
              ) : (
                <>
                  <p className="muted small">{t('zoneUntick')}</p>
                  <PickList animals={zoneAnimals} isChecked={(id) => !excluded.has(id)} onToggle={toggleZone} label={t('zone')} />
                </>
              )}
            </>
          ) : null}
          {mode === 'pick' ? (
            <>
              <input
                type="search"
                aria-label={t('tagSearch')}
                placeholder={'🔍 ' + t('tagSearch')}
                value={search}
                onChange={(e) => setSearch(e.target.value)}
                onKeyDown={enterRuns(pickByTag)}
              />
              <PickList animals={pickShown} isChecked={(id) => picked.includes(id)} onToggle={togglePick} label={t('t_pick')} />
            </>
          ) : null}
          <Field label={t('notes')}>
            <input value={notes} onChange={(e) => setNotes(e.target.value)} />
          </Field>
          <FormActions onCancel={onClose} disabled={busy || targets.length === 0} />
        </form>
      )}
    </Modal>
  );
}
