// What a page shows until its data has come: a muted loading line, or the
// load's error with a retry button; `LoadError` for a part shown without it.
import { errorText } from '../i18n/errorText';
import { useI18n } from '../i18n/I18nContext';

export interface PendingProps {
  error?: unknown;
  onRetry?: () => void;
  /** The data shown is what the failed reload could not refresh. */
  stale?: boolean;
}

export function Pending({ error, onRetry, stale }: PendingProps) {
  const { t } = useI18n();
  if (error === undefined) return <div className="muted">{t('loading')}</div>;
  return (
    <div className="load-error" role="alert">
      <span>{(stale ? t('reloadFailed') + ' ' : '') + errorText(error, t)}</span>
      {onRetry ? (
        <button type="button" className="btn small" onClick={onRetry}>
          ↻
        </button>
      ) : null}
    </div>
  );
}

/** Nothing while loading, the load's error with a retry once it failed: for a part of a screen that shows without its data. */
export function LoadError({ error, onRetry, stale }: PendingProps) {
  return error === undefined ? null : <Pending error={error} onRetry={onRetry} stale={stale} />;
}
