// The bar of a money page: its month (a month input, and "all" for all time,
// the empty text), the page's own filters, then its totals at the far end.
import type { ReactNode } from 'react';
import { useI18n } from '../shared/i18n/I18nContext';
import { FilterBar } from '../shared/widgets';

export interface MonthBarProps {
  /** Year and month ("2025-06"), or empty for all time. */
  month: string;
  onMonth: (month: string) => void;
  /** The page's own filters, after the month. */
  children?: ReactNode;
  /** The totals; none while the page loads. */
  totals?: ReactNode;
}

export function MonthBar({ month, onMonth, children, totals }: MonthBarProps) {
  const { t, lang } = useI18n();
  return (
    <FilterBar>
      <label className="inline-field">
        {t('month')}
        {/* The engine words the box in the language it was made in: a new language makes it anew. */}
        <input key={lang} type="month" value={month} onChange={(e) => onMonth(e.target.value)} />
      </label>
      <button type="button" className="btn small ghost" aria-pressed={month === ''} onClick={() => onMonth('')}>
        {t('allMonths')}
      </button>
      {children}
      <span className="grow" />
      {totals}
    </FilterBar>
  );
}
