// A pill of totals: each figure as its label and its value in bold, then,
// muted, the same over all time when the period shown is shorter.
import { Fragment, type ReactNode } from 'react';
import { useI18n } from '../i18n/I18nContext';

export interface TotalPillProps {
  /** The period's figures, each as its label and its value. */
  figures: readonly (readonly [label: string, value: ReactNode])[];
  /** The all-time figures; none when the period is already all time. */
  allTime?: ReactNode;
  /** A class beside "pill". */
  className?: string;
}

export function TotalPill({ figures, allTime, className }: TotalPillProps) {
  const { t } = useI18n();
  const lead = ` · ${t('allTimeShort')}: `;
  return (
    <span className={className ? `pill ${className}` : 'pill'}>
      {figures.map(([label, value], i) => (
        <Fragment key={label}>
          {`${i ? ' · ' : ''}${label}: `}
          <b>{value}</b>
        </Fragment>
      ))}
      {/* Plain text joins the lead in one string: one text run, shaped as one. */}
      {allTime == null ? null : (
        <span className="muted">
          {typeof allTime === 'string' ? (
            lead + allTime
          ) : (
            <>
              {lead}
              {allTime}
            </>
          )}
        </span>
      )}
    </span>
  );
}
