// The month of a money page: a month input, and "all" for all time (the
// empty text).
import { useI18n } from '../i18n/I18nContext';

export interface MonthFilterProps {
  /** Year and month ("2025-06"), or empty for all time. */
  value: string;
  onChange: (month: string) => void;
}

export function MonthFilter({ value, onChange }: MonthFilterProps) {
  const { t } = useI18n();
  return (
    <>
      <label className="inline-field">
        {t('month')}
        <input type="month" value={value} onChange={(e) => onChange(e.target.value)} />
      </label>
      <button type="button" className="btn small ghost" aria-pressed={value === ''} onClick={() => onChange('')}>
        {t('all')}
      </button>
    </>
  );
}
