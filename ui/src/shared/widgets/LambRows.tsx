// The lambs of a lambing or of a ewe bought with lambs at foot: one numbered
// row each with the lamb's own fields, a remove button while two or more are
// left, and an add button up to the limit.
import type { ReactNode } from 'react';
import { useI18n } from '../i18n/I18nContext';

export interface LambRowsProps<L> {
  lambs: readonly L[];
  /** The most lambs a row list may hold. */
  max: number;
  onChange: (lambs: L[]) => void;
  /** The row the add button appends, given the rows so far. */
  newLamb: (lambs: readonly L[]) => L;
  /** The fields of row `i`; `set` changes that row only. */
  children: (lamb: L, set: (changes: Partial<L>) => void, i: number) => ReactNode;
}

export function LambRows<L>({ lambs, max, onChange, newLamb, children }: LambRowsProps<L>) {
  const { t } = useI18n();
  return (
    <>
      {lambs.map((lamb, i) => (
        <div key={i} className="lamb-row" role="group" aria-label={`${t('lambN')} ${i + 1}`}>
          <b>
            {t('lambN')} {i + 1}
          </b>
          {children(lamb, (changes) => onChange(lambs.map((l, j) => (j === i ? { ...l, ...changes } : l))), i)}
          {lambs.length > 1 ? (
            <button
              type="button"
              className="icon-btn"
              aria-label={`${t('delete')} ${t('lambN')} ${i + 1}`}
              onClick={() => onChange(lambs.filter((_, j) => j !== i))}
            >
              ✕
            </button>
          ) : null}
        </div>
      ))}
      {lambs.length < max ? (
        <button type="button" className="btn small" onClick={() => onChange([...lambs, newLamb(lambs)])}>
          {'+ ' + t('addLamb')}
        </button>
      ) : null}
    </>
  );
}
