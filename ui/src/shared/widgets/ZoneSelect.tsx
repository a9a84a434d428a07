// A select of the farm's zones; gives the zone id or null.
import { useApp } from '../AppContext';
import { useI18n } from '../i18n/I18nContext';
import { useLoad } from '../useLoad';
import { LoadError } from './Pending';

export interface ZoneSelectProps {
  value: number | null | undefined;
  onChange: (id: number | null) => void;
  allowNone?: boolean;
}

export function ZoneSelect({ value, onChange, allowNone = true }: ZoneSelectProps) {
  const { repo } = useApp();
  const { t } = useI18n();
  const [zones, reload, error] = useLoad(async () => (await repo.listZones()).zones);
  if (!zones) return <LoadError error={error} onRetry={reload} />;
  if (zones.length === 0) return <span className="muted">{t('noZonesYet')}</span>;
  return (
    <select
      value={value == null ? '' : String(value)}
      onChange={(event) => onChange(event.target.value === '' ? null : Number(event.target.value))}
    >
      {allowNone ? <option value="">{t('noZone')}</option> : value == null ? <option value="">—</option> : null}
      {zones.map((zone) => (
        <option key={zone.id} value={String(zone.id)}>
          {zone.name}
        </option>
      ))}
    </select>
  );
}
