// The flock register: every animal of the farm with its filters, the way to
// each animal's card, and the form that enters animals already on the farm.
import { useState } from 'react';
import type { AnimalRow } from '../../../data/animals';
import { useApp } from '../../../shared/AppContext';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { useLoad } from '../../../shared/useLoad';
import { useViewState } from '../../../shared/viewState';
import {
  Card,
  CategoryCell,
  CategoryFilter,
  CutText,
  FilterBar,
  FilterSelect,
  ListTable,
  Ltr,
  SearchFilter,
  StatusBadge,
  WindowedRows,
  ageText,
  categoryOrder,
  breedText,
  prefixedLabel,
  PageHead,
} from '../../../shared/widgets';
import { AnimalForm } from './AnimalForm';
import { byCategory, choiceOf, statusChoices, zoneFilterOf } from './filters';

export function AnimalsPage() {
  const { repo, go } = useApp();
  const { t, lang } = useI18n();
  const [storedStatus, setStatus] = useViewState<string>('animals.status', 'active');
  const [storedCat, setCat] = useViewState<string>('animals.cat', 'all');
  const [search, setSearch] = useViewState<string>('animals.search', '');
  const [storedZone, setZone] = useViewState<unknown>('animals.zone', 'all');
  const [adding, setAdding] = useState(false);
  const status = choiceOf(storedStatus, statusChoices, 'active');
  const cat = choiceOf(storedCat, categoryOrder, 'all');

  // The zones come first: a stored zone that has since gone falls back to all.
  const [data, reload, error] = useLoad(async () => {
    const { zones } = await repo.listZones();
    const zone = zoneFilterOf(storedZone, zones);
    const rows = await repo.listAnimals({ status, zone, search });
    return { zones, zone, rows };
  }, [status, storedZone, search]);

  const rows = data ? byCategory(data.rows, cat) : [];
  const hasZones = !!data && data.zones.length > 0;
  const head = [
    t('code'),
    t('earTag'),
    t('category'),
    t('breed'),
    t('age'),
    t('dam'),
    ...(hasZones ? [t('zone')] : []),
    t('origin'),
    t('status'),
  ];

  const row = (i: number) => {
    const a: AnimalRow = rows[i]!;
    return (
      <tr key={a.id} className="clickable" onClick={() => go('animal', a.id)}>
        <td className="nowrap">
          <b>
            <Ltr>{a.code}</Ltr>
          </b>
          {a.name ? (
            <>
              {' · '}
              <CutText text={a.name} />
            </>
          ) : null}
        </td>
        <td>{a.ear_tag ? <Ltr>{a.ear_tag}</Ltr> : '—'}</td>
        <td className="nowrap">
          <CategoryCell sex={a.sex} category={a.category} t={t} />
        </td>
        <td>{a.breed ? <CutText text={breedText(a.breed, lang)} /> : '—'}</td>
        <td>{ageText(a.age_months, t, lang) + (a.birth_date && a.birth_date_estimated ? ' ~' : '')}</td>
        <td className="nowrap">{a.dam_code ? <Ltr>{a.dam_code}</Ltr> : '—'}</td>
        {hasZones ? <td>{a.zone_name ? <CutText text={a.zone_name} /> : '—'}</td> : null}
        <td>{prefixedLabel(t, 'o_', a.origin)}</td>
        <td>
          <StatusBadge status={a.status} t={t} />
        </td>
      </tr>
    );
  };

  return (
    <div className="page">
      <PageHead title={<>{t('animals')} {data ? <span className="muted">({rows.length})</span> : null}</>} load={[data, reload, error]}>
        <button type="button" className="btn primary" onClick={() => setAdding(true)}>
          {'+ ' + t('addAnimal')}
        </button>
        <button type="button" className="btn" onClick={() => go('buy')}>
          {'🛒 ' + t('buy')}
        </button>
      </PageHead>
      <FilterBar>
        <SearchFilter t={t} value={search} onChange={setSearch} />
        <FilterSelect
          label={t('status')}
          value={status}
          onChange={setStatus}
          options={[
            ...statusChoices.map((s) => ({ value: s, label: prefixedLabel(t, 's_', s) })),
            { value: 'all', label: t('all') },
          ]}
        />
        <CategoryFilter t={t} value={cat} onChange={setCat} />
        {hasZones ? (
          <FilterSelect
            label={t('zone')}
            value={String(data.zone)}
            onChange={(value) => setZone(value === 'all' || value === 'none' ? value : Number(value))}
            options={[
              { value: 'all', label: '🏡 ' + t('allZones') },
              ...data.zones.map((z) => ({ value: String(z.id), label: '🏡 ' + z.name })),
              { value: 'none', label: t('noZone') },
            ]}
          />
        ) : null}
      </FilterBar>
      <Card className="animal-list">
        <ListTable rows={data && rows} error={error} onRetry={reload} head={head} empty={t('noAnimals')}>
          {(list) => <WindowedRows count={list.length} columns={head.length} row={row} estimate={51} />}
        </ListTable>
      </Card>
      {adding ? <AnimalForm onClose={() => setAdding(false)} /> : null}
    </div>
  );
}
