// The bar of a money page: its month (a month input, and "all" for all time,
// the empty text), the page's own filters, then its totals at the far end.
import { useEffect, useState, type ReactNode } from 'react';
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

/**
 * A count that rises each time the web view takes new languages. The engine
 * words a month box in its languages of the moment the box is made, and the
 * desktop window learns the page's new language only after the page has
 * changed it: a box made anew at that count speaks it.
 */
function useEngineLanguages(): number {
  const [changes, setChanges] = useState(0);
  useEffect(() => {
    const changed = () => setChanges((n) => n + 1);
    window.addEventListener('languagechange', changed);
    return () => window.removeEventListener('languagechange', changed);
  }, []);
  return changes;
}

export function MonthBar({ month, onMonth, children, totals }: MonthBarProps) {
  const { t, lang } = useI18n();
  const engine = useEngineLanguages();
  return (
    <FilterBar>
      <label className="inline-field">
        {t('month')}
        {/* Made anew in the page's language, and again once the web view follows it. */}
        <input key={`${lang} ${engine}`} lang={lang} type="month" value={month} onChange={(e) => onMonth(e.target.value)} />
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
