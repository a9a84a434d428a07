// Young lambs from the alert age, until they are vaccinated and, at weaning,
// separated from their mothers. Takes no room when there is none; a failed
// read says so.
import { useState } from 'react';
import type { LambAlert } from '../data/births';
import { useApp } from '../shared/AppContext';
import { formatDate } from '../shared/i18n/format';
import { useI18n } from '../shared/i18n/I18nContext';
import { countText } from '../shared/i18n/plural';
import { useLoad } from '../shared/useLoad';
import { useRun } from '../shared/useRun';
import { Card, Ltr, Pending, sexSign } from '../shared/widgets';
import { TreatmentDialog } from './TreatmentDialog';

/** The ids of the setting `lambAlertsHidden`. */
function hiddenIds(setting: string): Set<number> {
  return new Set(setting.split(',').filter((piece) => piece !== '').map(Number));
}

export function LambAlertsCard({ hideable = false }: { hideable?: boolean }) {
  const { repo, settings, go, reloadSettings } = useApp();
  const { t, lang } = useI18n();
  const { run, busy } = useRun();
  const [vaccinating, setVaccinating] = useState<number[] | null>(null);
  const [alerts, reload, error] = useLoad(() => repo.lambAlerts());
  const n = settings.lambAlertDays;
  const title = '🔔 ' + countText(lang, 'lambAlertTitle', n);

  if (!alerts) return error === undefined ? null : <Card title={title} className="alert-card"><Pending error={error} onRetry={reload} /></Card>;
  const hidden = hideable ? hiddenIds(settings.lambAlertsHidden) : new Set<number>();
  const listed: LambAlert[] = alerts.filter((a) => !hidden.has(a.id));
  if (listed.length === 0) return null;
  const unvaccinated = listed.filter((a) => !a.vaccinated).map((a) => a.id);
  const unseparated = listed.filter((a) => a.separated_date == null).map((a) => a.id);

  const actions = (
    <>
      {unvaccinated.length ? (
        <button type="button" className="btn small primary" onClick={() => setVaccinating(unvaccinated)}>
          {`💉 ${t('vaccinate')} (${t('all2')})`}
        </button>
      ) : null}
      {unseparated.length ? (
        <button type="button" className="btn small" disabled={busy} onClick={() => void run(() => repo.markSeparated(unseparated))}>
          {`✔ ${t('separate')} (${t('all2')})`}
        </button>
      ) : null}
      {hideable ? (
        <button
          type="button"
          className="btn small ghost"
          title={t('hideAlertHint')}
          disabled={busy}
          onClick={() =>
            void run(async () => {
              await repo.hideLambAlerts(listed.map((a) => a.id));
              await reloadSettings();
            }, null)
          }
        >
          {'🙈 ' + t('hideAlert')}
        </button>
      ) : null}
    </>
  );

  return (
    <Card title={title} className="alert-card" actions={actions}>
      <table className="table">
        <thead>
          <tr>
            <th>{t('code')}</th>
            <th>{t('dam')}</th>
            <th>{t('ageDays')}</th>
            <th>{t('dueOn')}</th>
            <th>{t('vaccinated')}</th>
            <th>{t('separated')}</th>
          </tr>
        </thead>
        <tbody>
          {listed.map((lamb) => (
            <tr key={lamb.id}>
              <td className="nowrap">
                <a href="#" onClick={(e) => { e.preventDefault(); go('animal', lamb.id); }}>
                  {sexSign(lamb.sex)}{' '}
                  <b>
                    <Ltr>{lamb.code}</Ltr>
                  </b>
                </a>
              </td>
              <td className="nowrap">{lamb.dam_code ? <Ltr>{lamb.dam_code}</Ltr> : '—'}</td>
              <td>
                <b className={lamb.age_days >= n ? 'neg' : undefined}>{lamb.age_days}</b>
              </td>
              <td>{formatDate(lamb.due_date)}</td>
              <td>
                {lamb.vaccinated ? (
                  '✅'
                ) : (
                  <button type="button" className="btn small primary" onClick={() => setVaccinating([lamb.id])}>
                    {'💉 ' + t('vaccinate')}
                  </button>
                )}
              </td>
              <td>
                {lamb.separated_date ? (
                  '✅ ' + formatDate(lamb.separated_date)
                ) : (
                  <button type="button" className="btn small" disabled={busy} onClick={() => void run(() => repo.markSeparated([lamb.id]))}>
                    {'✔ ' + t('separate')}
                  </button>
                )}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      {vaccinating ? <TreatmentDialog presetIds={vaccinating} onClose={() => setVaccinating(null)} /> : null}
    </Card>
  );
}
