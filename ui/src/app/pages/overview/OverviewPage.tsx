// The farm's report since its first record: money spent and earned, the
// results, the flock's movements, each year's figures, and the expenses and
// incomes by category. Made to be printed.
import { today } from '../../../data/dates';
import { useApp } from '../../../shared/AppContext';
import { brandName } from '../../../shared/i18n/brand';
import { decimalText, formatDate, formatMoney } from '../../../shared/i18n/format';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { useLoad } from '../../../shared/useLoad';
import {
  Card,
  CategoryTable,
  Empty,
  FarmChart,
  moneySeries,
  Pending,
  Stat,
  categoryOrder,
  prefixedLabel,
  printPage,
  PageHead,
} from '../../../shared/widgets';

const signClass = (n: number) => (n >= 0 ? 'pos' : 'neg');

export function OverviewPage() {
  const { repo, settings } = useApp();
  const { t } = useI18n();
  const [o, reload, error] = useLoad(() => repo.overview());

  if (!o) {
    return (
      <div className="page">
        <Pending error={error} onRetry={reload} />
      </div>
    );
  }
  const h = o.herd;
  const pct = h.target > 0 ? Math.round((h.ewes / h.target) * 1000) / 10 : 0;
  const counts = categoryOrder.map((c) => `${t('c_' + c)}: ${h.counts[c]}`).join(' · ');
  const move = (label: string, value: number | null) => (
    <>
      <dt>{label}</dt>
      <dd>{value ?? 0}</dd>
    </>
  );

  return (
    <div className="page">
      <PageHead
        load={[o, reload, error]}
        title={
          <>
            {'🔭 ' + t('overview')}
            {/* On paper the report says whose farm it is and when it was printed. */}
            <span className="print-only">{` — ${settings.farmName || brandName} · ${formatDate(today())}`}</span>
          </>
        }
      >
        {o.since ? <span className="muted">{`${t('since')} ${formatDate(o.since)}`}</span> : null}
        <button type="button" className="btn" onClick={printPage}>
          {'🖨 ' + t('print')}
        </button>
      </PageHead>
      <div className="stats">
        <Stat
          accent
          label={t('totalExpenses')}
          value={formatMoney(o.expenses)}
          sub={`${t('capital')}: ${formatMoney(o.capital)} · ${t('operating')}: ${formatMoney(o.operating)}`}
        />
        <Stat
          label={t('totalIncome')}
          value={<span className="pos">{formatMoney(o.incomes)}</span>}
          sub={`${t('salesTotal')}: ${formatMoney(o.sales.total)} (${o.sales.n} 🐑)`}
        />
        <Stat label={t('opResult')} value={<span className={signClass(o.opProfit)}>{formatMoney(o.opProfit)}</span>} />
        <Stat label={t('netResult')} value={<span className={signClass(o.net)}>{formatMoney(o.net)}</span>} />
      </div>
      <div className="grid2">
        <Card title={'🐑 ' + t('herdMoves')}>
          <dl className="terms">
            <dt>{t('initialHerd')}</dt>
            <dd>
              <b>{h.initial ?? 0}</b>
            </dd>
            {move('+ ' + t('bought'), h.purchased)}
            <dt>{'+ ' + t('bornHere')}</dt>
            <dd>
              {h.born ?? 0}{' '}
              <span className="muted">{`(${t('lambingsN')}: ${o.lambings.n} · ${t('stillborn')}: ${o.lambings.still})`}</span>
            </dd>
            {move('− ' + t('s_sold'), h.sold)}
            {move('− ' + t('s_dead'), h.dead)}
            {move('− ' + t('s_culled'), h.culled)}
            <dt>{'= ' + t('nowInFarm')}</dt>
            <dd>
              <b className="big pos">{h.now}</b> <span className="muted">{`(${counts})`}</span>
            </dd>
            <dt>{`${t('progressTo')} ${h.target}`}</dt>
            <dd>
              <b>{h.ewes}</b>
              {` / ${h.target} (${decimalText(pct)}%)`}
            </dd>
            <dt>{t('capitalPerHead')}</dt>
            <dd>{formatMoney(o.capitalPerHead)}</dd>
          </dl>
        </Card>
        <Card title={'📅 ' + t('byYear')}>
          {o.years.length === 0 ? (
            <Empty>—</Empty>
          ) : (
            <>
              <FarmChart
                type="bar"
                rows={o.years}
                xKey="y"
                height={200}
                money
                series={moneySeries(t)}
              />
              <table className="table by-year">
                <thead>
                  <tr>
                    <th>{t('year')}</th>
                    <th className="num">{t('capital')}</th>
                    <th className="num">{t('operating')}</th>
                    <th className="num">{t('income')}</th>
                    <th className="num">{t('net')}</th>
                  </tr>
                </thead>
                <tbody>
                  {o.years.map((y) => {
                    const net = y.incomes - y.capital - y.operating;
                    return (
                      <tr key={y.y}>
                        <td>
                          <b>{y.y}</b>
                        </td>
                        <td className="num nowrap">{formatMoney(y.capital)}</td>
                        <td className="num nowrap">{formatMoney(y.operating)}</td>
                        <td className="num nowrap">{formatMoney(y.incomes)}</td>
                        <td className={`num nowrap ${signClass(net)}`}>
                          <b>{formatMoney(net)}</b>
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            </>
          )}
        </Card>
      </div>
      <div className="grid2">
        <Card title={'💰 ' + t('byCategory')}>{o.expByCat.length === 0 ? <Empty>—</Empty> : <CategoryTable rows={o.expByCat} />}</Card>
        <Card title={'💵 ' + t('incByCategory')}>
          {o.incByCat.length === 0 ? (
            <Empty>—</Empty>
          ) : (
            <table className="table">
              <tbody>
                {o.incByCat.map((r) => (
                  <tr key={r.category}>
                    <td className="cat-name">{prefixedLabel(t, 'i_', r.category)}</td>
                    <td className="num nowrap">{formatMoney(r.total)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </Card>
      </div>
    </div>
  );
}
