// The cancel and save buttons at the end of the lesson editors' forms.
import { useI18n } from '../../i18n/I18nContext';

export function DialogActions({ onCancel, busy }: { onCancel: () => void; busy: boolean }) {
  const { t } = useI18n();
  return (
    <div className="form-actions">
      <button type="button" className="btn" onClick={onCancel}>
        {t('cancel')}
      </button>
      <button type="submit" className="btn primary" disabled={busy}>
        {t('save')}
      </button>
    </div>
  );
}
