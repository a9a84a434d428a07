// The zones of the farm with the active animals standing in each, and the
// ways to edit them, open their animals and move animals into them.
import { useState } from 'react';
import type { Occupation, ZoneRow } from '../../../data/zones';
import { useApp } from '../../../shared/AppContext';
import { confirmDialog } from '../../../shared/confirmDialog';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { countText } from '../../../shared/i18n/plural';
import { fill } from '../../../shared/i18n/translator';
import { useLoad } from '../../../shared/useLoad';
import { useRun } from '../../../shared/useRun';
import { setViewState } from '../../../shared/viewState';
import { Card, categoryOrder, Empty, IconButton, Pending, prefixedLabel, ProgressBar, PageHead } from '../../../shared/widgets';
import { MoveAnimalsDialog } from './MoveAnimalsDialog';
import { ZoneDialog } from './ZoneDialog';

type Editing = ZoneRow | 'new' | null;

export function ZonesPage() {
  const { repo, go } = useApp();
  const { t, lang } = useI18n();
  const { run, busy } = useRun();
  const [data, reload, error] = useLoad(() => repo.listZones());
  const [editing, setEditing] = useState<Editing>(null);
  const [moving, setMoving] = useState<ZoneRow | null>(null);

  const showAnimals = (zone: number | 'none') => {
    setViewState('animals.zone', zone);
    setViewState('animals.status', 'active');
    setViewState('animals.cat', 'all');
    setViewState('animals.search', '');
    go('animals');
  };

  const remove = async (zone: ZoneRow) => {
    if (await confirmDialog(fill(t('zoneDelete'), { name: zone.name }))) await run(() => repo.deleteZone(zone.id));
  };

  const newButton = (
    <button type="button" className="btn primary" onClick={() => setEditing('new')}>
      {'+ ' + t('newZone')}
    </button>
  );

  const zoneCard = (zone: ZoneRow | null, place: Occupation) => (
    <section key={zone?.id ?? 'none'} className={zone ? 'card zone-card' : 'card zone-card no-zone'} aria-label={zone?.name ?? t('noZone')}>
      <div className="card-head">
        <h3>🏡 {zone ? zone.name : t('noZone')}</h3>
        {zone ? (
          <div className="card-actions">
            <IconButton label={t('edit')} onClick={() => setEditing(zone)}>
              ✏️
            </IconButton>
            <IconButton label={t('delete')} disabled={busy} onClick={() => void remove(zone)}>
              🗑
            </IconButton>
          </div>
        ) : null}
      </div>
      <div className="zone-count">
        <b>{countText(lang, 'headsN', place.total)}</b>
        {zone?.capacity ? <span className="muted"> / {zone.capacity}</span> : null}
      </div>
      {zone?.capacity ? <ProgressBar value={place.total} max={zone.capacity} label={t('capacity')} /> : null}
      <div className="pills">
        {place.total === 0 ? (
          <span className="muted">—</span>
        ) : (
          categoryOrder
            .filter((c) => place.by[c])
            .map((c) => (
              <span key={c} className="pill">
                {prefixedLabel(t, 'c_', c)}: <b>{place.by[c]}</b>
              </span>
            ))
        )}
      </div>
      {zone?.notes ? <div className="small muted">{zone.notes}</div> : null}
      <div className="card-actions">
        <button type="button" className="btn small" disabled={place.total === 0} onClick={() => showAnimals(zone?.id ?? 'none')}>
          {'🐑 ' + t('showAnimals')}
        </button>
        {zone ? (
          <button type="button" className="btn small primary" onClick={() => setMoving(zone)}>
            {'⇄ ' + t('moveHere')}
          </button>
        ) : null}
      </div>
    </section>
  );

  return (
    <div className="page">
      <PageHead load={[data, reload, error]} title={<>🏡 {t('zones')}</>}>{newButton}</PageHead>
    <p className="muted">{t('zonesIntro')}</p>
    {!data ? (
      <Pending error={error} onRetry={reload} />
    ) : data.zones.length === 0 ? (
      <Card>
        <Empty>
          {t('noZones')}
          <br />
          <br />
          {newButton}
        </Empty>
      </Card>
    ) : (
      <div className="zone-grid">
        {data.zones.map((zone) => zoneCard(zone, zone))}
        {data.none.total > 0 ? zoneCard(null, data.none) : null}
      </div>
    )}
    {editing ? <ZoneDialog zone={editing === 'new' ? undefined : editing} onClose={() => setEditing(null)} /> : null}
    {moving ? <MoveAnimalsDialog zone={moving} onClose={() => setMoving(null)} /> : null}
  </div>
);
}
