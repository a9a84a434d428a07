// What needs doing today and how the farm stands: the goal, feed and lamb
// alerts, the month's, year's and all-time figures, two twelve-month charts,
// the treatments due and the expenses by category, with quick buttons to the
// daily tasks. Every figure comes ready from the repository.
import { useState } from 'react';
import { useApp } from '../../../shared/AppContext';
import { DeathDialog, LambAlertsCard, SaleDialog } from '../../../events';
import { decimalText, formatDate, formatMoney } from '../../../shared/i18n/format';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { countText } from '../../../shared/i18n/plural';
import { useLoad } from '../../../shared/useLoad';
import { Card, CategoryTable, Empty, FarmChart, LoadError, moneySeries, Pending, Stat, categoryOrder, feedDaysLeft, formatQtyOf, PageHead } from '../../../shared/widgets';

type Open = 'sale' | 'death' | null;

export function DashboardPage() {
  const { repo, go, settings } = useApp();
  const { t, lang } = useI18n();
  const [open, setOpen] = useState<Open>(null);
  const [d, reload, error] = useLoad(() => repo.dashboard());
  const [alerts, reloadAlerts, alertsError] = useLoad(() => repo.feedAlerts());

  if (!d) {
    return (
      <div className="page">
        <Pending error={error} onRetry={reload} />
      </div>
    );
  }
  const pct = Math.round(d.progress * 1000) / 10;
  const bar = Math.max(pct, d.ewes > 0 ? 0.6 : 0);
  const m = formatMoney;
  const counts = categoryOrder.map((c) => `${t('c_' + c)}: ${d.counts[c]}`).join(' · ');

  return (
    <div className="page">
      <PageHead title={`${t('dashboard')} — ${settings.farmName}`} load={[d, reload, error]}>
        <button type="button" className="btn primary" onClick={() => go('buy')}>
          {'🛒 ' + t('buy')}
        </button>
        <button type="button" className="btn" onClick={() => go('treatments')}>
          {'💉 ' + t('newTreatment')}
        </button>
        <button type="button" className="btn" onClick={() => go('births')}>
          {'🍼 ' + t('newBirth')}
        </button>
        <button type="button" className="btn" onClick={() => setOpen('sale')}>
          {'💵 ' + t('recordSale')}
        </button>
        <button type="button" className="btn" onClick={() => go('expenses')}>
          {'💰 ' + t('newExpense')}
        </button>
        <button type="button" className="btn" onClick={() => go('feed')}>
          {'🌾 ' + t('feed')}
        </button>
        <button type="button" className="btn" onClick={() => setOpen('death')}>
          {'✝ ' + t('recordDeath')}
        </button>
      </PageHead>
      <Card className="goal">
        <div className="goal-row">
          <div>
            <div className="muted">{`${t('progressTo')} ${countText(lang, 'lessonEwes', d.target)}`}</div>
            <div className="goal-num">
              <b>{d.ewes}</b>
              {` / ${d.target} `}
              <span className="muted">{`(${decimalText(pct)}%)`}</span>
            </div>
          </div>
          <div className="muted">
            {`${t('remaining')}: `}
            <b>{Math.max(0, d.target - d.ewes)}</b>
          </div>
        </div>
        <div className="progress" role="progressbar" aria-label={t('progressTo')} aria-valuenow={pct} aria-valuemin={0} aria-valuemax={100}>
          <div style={{ width: `${bar}%` }} />
        </div>
      </Card>
      <LoadError error={alertsError} onRetry={reloadAlerts} stale={alerts !== undefined} />
      {alerts?.length ? (
        <Card
          className="alert-card feed-alerts"
          title={'🌾 ' + t('feedAlertTitle')}
          actions={
            <button type="button" className="btn small primary" onClick={() => go('feed')}>
              {'🛒 ' + t('feed')}
            </button>
          }
        >
          <div className="pills">
            {alerts.map((a) => {
              const days = feedDaysLeft(a);
              return (
                <span key={a.id} className="pill">
                  <b>
                    <bdi>{a.name}</bdi>
                  </b>
                  {`: ${formatQtyOf(t, lang, a.stock, a.unit)}`}
                  {days != null ? <span className="muted">{` · ${t('daysLeft')} `}<span className="nowrap">{countText(lang, 'lessonDays', days)}</span></span> : null}
                </span>
              );
            })}
          </div>
        </Card>
      ) : null}
      <LambAlertsCard hideable />
      <div className="stats">
        <Stat accent label={t('herdTotal')} value={d.total} sub={counts} />
        <Stat
          label={t('birthsMonth')}
          value={d.births.m}
          sub={`${t('birthsYear')}: ${d.births.y} · ${t('stillborn')}: ${d.births.dy}`}
        />
        <Stat
          label={t('opMonth')}
          value={m(d.opMonth)}
          sub={`${t('thisYear')}: ${m(d.opYear)} · ${t('allTimeShort')}: ${m(d.allTime.operating)}`}
        />
        <Stat
          label={t('capitalTotal')}
          value={m(d.capTotal)}
          sub={`${t('thisMonthShort')}: ${m(d.capMonth)} · ${t('thisYear')}: ${m(d.capYear)} · ${t('capitalHint')}`}
        />
        <Stat
          label={t('opProfit')}
          value={<span className={d.opProfitYear >= 0 ? 'pos' : 'neg'}>{m(d.opProfitYear)}</span>}
          sub={`${t('incYear')}: ${m(d.incYear)} · ${t('income')} ${t('allTimeShort')}: ${m(d.allTime.incomes)}`}
        />
      </div>
      <div className="grid2">
        <Card title={t('herdChart')} className="chart-card herd-chart">
          <FarmChart
            type="area"
            rows={d.herd}
            xKey="month"
            height={240}
            whole
            series={[
              { key: 'total', name: t('herdTotal'), color: '#2f7d4a' },
              { key: 'ewes', name: t('c_ewe'), color: '#c08a1e' },
            ]}
          />
        </Card>
        <Card title={t('moneyChart')} className="chart-card money-chart">
          <FarmChart
            type="bar"
            rows={d.money}
            xKey="month"
            height={240}
            money
            series={moneySeries(t)}
          />
        </Card>
      </div>
      <div className="grid2">
        <Card title={'⏰ ' + t('dueSoon')}>
          {d.due.length === 0 ? (
            <Empty>{t('nothingDue')}</Empty>
          ) : (
            <table className="table">
              <tbody>
                {d.due.map((due) => (
                  <tr key={due.id} className="clickable" onClick={() => go('treatments')}>
                    <td>
                      <b>{due.type_name}</b>
                    </td>
                    <td className="nowrap">{formatDate(due.next_date)}</td>
                    <td className="nowrap">{`${due.n_animals} 🐑`}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </Card>
        <Card title={t('byCategory')}>
          {d.expByCat.length === 0 ? (
            <Empty>—</Empty>
          ) : (
            <CategoryTable rows={d.expByCat} columns={[t('thisYear'), t('allTimeShort')]} />
          )}
        </Card>
      </div>
      {open === 'sale' ? <SaleDialog onClose={() => setOpen(null)} /> : null}
      {open === 'death' ? <DeathDialog onClose={() => setOpen(null)} /> : null}
    </div>
  );
}
