// Moves chosen active animals into a zone, picked from filters over the flock.
import { useMemo, useState } from 'react';
import type { ZoneRow } from '../../../data/zones';
import { useApp } from '../../../shared/AppContext';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { useLoad } from '../../../shared/useLoad';
import { useRun } from '../../../shared/useRun';
import {
  AnimalText,
  CategoryFilter,
  Empty,
  FilterBar,
  FilterSelect,
  Modal,
  Pending,
  SearchFilter,
  prefixedLabel,
  sexSign,
} from '../../../shared/widgets';
import { movable } from './moveList';

export function MoveAnimalsDialog({ zone, onClose }: { zone: ZoneRow; onClose: () => void }) {
  const { repo } = useApp();
  const { t } = useI18n();
  const { run, busy } = useRun();
  const [source, setSource] = useState('all');
  const [category, setCategory] = useState('all');
  const [search, setSearch] = useState('');
  const [chosen, setChosen] = useState<ReadonlySet<number>>(new Set());
  const [data, reload, error] = useLoad(async () => {
    const [animals, { zones }] = await Promise.all([repo.listAnimals({ status: 'active' }), repo.listZones()]);
    return { animals, zones };
  });
  const listed = useMemo(
    () => (data ? movable(data.animals, zone.id, { source, category, search }) : []),
    [data, zone.id, source, category, search],
  );
  const allChosen = listed.length > 0 && listed.every((a) => chosen.has(a.id));

  const toggle = (ids: readonly number[], on: boolean) =>
    setChosen((old) => {
      const next = new Set(old);
      for (const id of ids) {
        if (on) next.add(id);
        else next.delete(id);
      }
      return next;
    });

  const move = async () => {
    const ok = await run(() => repo.moveAnimals([...chosen], zone.id), t('moved'));
    if (ok) onClose();
  };

  return (
    <Modal title={`⇄ ${t('moveHere')}: ${zone.name}`} onClose={onClose} wide>
      {!data ? (
        <Pending error={error} onRetry={reload} />
      ) : (
        <>
          <FilterBar>
            <FilterSelect
              label={t('fromZone')}
              value={source}
              onChange={setSource}
              options={[
                { value: 'all', label: `${t('fromZone')}: ${t('all')}` },
                ...data.zones
                  .filter((z) => z.id !== zone.id)
                  .map((z) => ({ value: String(z.id), label: `${t('fromZone')}: ${z.name}` })),
                { value: 'none', label: `${t('fromZone')}: ${t('noZone')}` },
              ]}
            />
            <CategoryFilter t={t} value={category} onChange={setCategory} />
            <SearchFilter t={t} value={search} onChange={setSearch} />
          </FilterBar>
          <label className="check-row">
            <input
              type="checkbox"
              checked={allChosen}
              onChange={(e) => toggle(listed.map((a) => a.id), e.target.checked)}
            />
            <b>{t('selectAll')}</b> ({listed.length})
          </label>
          <div className="pick-list tall">
            {listed.length === 0 ? (
              <Empty>—</Empty>
            ) : (
              listed.map((a) => (
                <label key={a.id} className="check-row">
                  <input type="checkbox" checked={chosen.has(a.id)} onChange={(e) => toggle([a.id], e.target.checked)} />
                  {sexSign(a.sex)} <AnimalText animal={a} />
                  <span className="muted">
                    {prefixedLabel(t, 'c_', a.category)} · {a.zone_name ?? t('noZone')}
                  </span>
                </label>
              ))
            )}
          </div>
          <div className="form-actions">
            <span className="muted">
              {chosen.size} {t('nSelected')}
            </span>
            <button type="button" className="btn" onClick={onClose}>
              {t('cancel')}
            </button>
            <button type="button" className="btn primary" disabled={busy || chosen.size === 0} onClick={() => void move()}>
              {`⇄ ${t('moveN')} (${chosen.size})`}
            </button>
          </div>
        </>
      )}
    </Modal>
  );
}
