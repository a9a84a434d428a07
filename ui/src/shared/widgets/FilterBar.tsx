// The row of filters above a list, and a labelled select for one filter.
import type { ReactNode } from 'react';
import type { T } from '../i18n/translator';
import { categoryOrder } from './cells';
import { prefixedLabel } from './labels';

export function FilterBar({ children }: { children: ReactNode }) {
  return <div className="filter-bar">{children}</div>;
}

export interface FilterSelectProps<V extends string> {
  label: string;
  value: V;
  options: readonly { value: V; label: string }[];
  onChange: (value: V) => void;
}

export function FilterSelect<V extends string>({ label, value, options, onChange }: FilterSelectProps<V>) {
  return (
    <select aria-label={label} value={value} onChange={(event) => onChange(event.target.value as V)}>
      {options.map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
    </select>
  );
}

/** The free-text filter, named and hinted by the "search" text. */
export function SearchFilter({ t, value, onChange }: { t: T; value: string; onChange: (value: string) => void }) {
  return (
    <input type="search" aria-label={t('search')} placeholder={t('search')} value={value} onChange={(e) => onChange(e.target.value)} />
  );
}

/** The category filter: all, then each category in display order. */
export function CategoryFilter({ t, value, onChange }: { t: T; value: string; onChange: (value: string) => void }) {
  return (
    <FilterSelect
      label={t('category')}
      value={value}
      onChange={onChange}
      options={[{ value: 'all', label: t('all') }, ...categoryOrder.map((c) => ({ value: c, label: prefixedLabel(t, 'c_', c) }))]}
    />
  );
}
