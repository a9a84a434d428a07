// Sales, other incomes and deaths of a month or of all time, the trade by
// breed, and the dialogs that record them.
import { useState } from 'react';
import { monthPeriod, today } from '../../../data/dates';
import { useApp } from '../../../shared/AppContext';
import { confirmDialog } from '../../../shared/confirmDialog';
import { DeathDialog, IncomeDialog, MonthBar, SaleDialog } from '../../../events';
import { formatDate, formatMoney, ltr } from '../../../shared/i18n/format';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { useLoad } from '../../../shared/useLoad';
import { useRun } from '../../../shared/useRun';
import { useViewState } from '../../../shared/viewState';
import { breedText, Card, Empty, formatQty, IconButton, ListTable, Pending, prefixedLabel, sexSign, TotalPill, WindowedRows, PageHead } from '../../../shared/widgets';

type Open = 'sale' | 'death' | 'income' | null;

export function SalesPage() {
  const { repo, go } = useApp();
  const { t, lang } = useI18n();
  const { run } = useRun();
  const [month, setMonth] = useViewState<string>('sales.month', today().slice(0, 7));
  const [open, setOpen] = useState<Open>(null);
  const [data, reload, error] = useLoad(async () => {
    const period = monthPeriod(month);
    const [sales, incomes, deaths, breeds, totals, allTime] = await Promise.all([
      repo.listSales(period),
      repo.listIncomes(period),
      repo.listDeaths(period),
      repo.byBreed(period),
      repo.saleTotals(period),
      month ? repo.saleTotals() : Promise.resolve(null),
    ]);
    // The month read goes with its rows: a failed reload keeps both, whatever the month box says.
    return { month, sales, incomes, deaths, breeds: breeds.filter((b) => b.sales || b.purchases || b.active), totals, allTime };
  }, [month]);

  const removeIncome = async (id: number) => {
    if (await confirmDialog(t('confirmDelete'))) await run(() => repo.deleteIncome(id));
  };

  const saleRow = (i: number) => {
    const s = data!.sales[i]!;
    const margin = s.purchase_price == null ? null : s.price - s.purchase_price;
    return (
      <tr key={s.id} className="clickable" onClick={() => go('animal', s.animal_id)}>
        <td className="nowrap">{formatDate(s.date)}</td>
        <td className="nowrap">
          {sexSign(s.sex)} <b>{s.code}</b>
        </td>
        <td>{s.buyer || '—'}</td>
        <td className="nowrap">{s.weight ? formatQty(s.weight, t('kg')) : '—'}</td>
        <td className="nowrap">
          <b>{formatMoney(s.price)}</b>
        </td>
        <td className={margin == null ? 'nowrap' : margin < 0 ? 'nowrap neg' : 'nowrap pos'}>
          {margin == null ? '—' : formatMoney(margin)}
        </td>
      </tr>
    );
  };

  const others = data ? data.incomes.filter((i) => i.category !== 'animal_sale') : [];

  return (
    <div className="page">
      <PageHead title={'💵 ' + t('sales')} load={[data, reload, error]}>
        <button type="button" className="btn primary" onClick={() => setOpen('sale')}>
          {'💵 ' + t('recordSale')}
        </button>
        <button type="button" className="btn danger" onClick={() => setOpen('death')}>
          {'✝ ' + t('recordDeath')}
        </button>
        <button type="button" className="btn" onClick={() => setOpen('income')}>
          {'+ ' + t('otherIncome')}
        </button>
      </PageHead>
      <MonthBar
        month={month}
        onMonth={setMonth}
        totals={
          data ? (
            <>
              <TotalPill
                figures={[
                  [t('animalsSold'), data.totals.sold],
                  [t('salesTotal'), formatMoney(data.totals.sales)],
                ]}
                allTime={data.allTime ? `${data.allTime.sold} / ${formatMoney(data.allTime.sales)}` : null}
              />
              <TotalPill
                figures={[[t('income'), formatMoney(data.totals.incomes)]]}
                allTime={data.allTime ? formatMoney(data.allTime.incomes) : null}
              />
            </>
          ) : null
        }
      />
      {!data ? (
        <Card>
          <Pending error={error} onRetry={reload} />
        </Card>
      ) : (
        <>
          {data.breeds.length ? (
            <Card title={'🧬 ' + t('byBreed') + (data.month ? ` · ${ltr(data.month)}` : '')}>
              <table className="table">
                <thead>
                  <tr>
                    <th>{t('breed')}</th>
                    <th>{t('s_active')}</th>
                    <th>{t('nSold')}</th>
                    <th>{t('salesIncome')}</th>
                    <th>{t('nBought')}</th>
                    <th>{t('purchaseCost')}</th>
                    <th>{t('breedMargin')}</th>
                  </tr>
                </thead>
                <tbody>
                  {data.breeds.map((b) => {
                    const margin = b.sales - b.purchases;
                    return (
                      <tr key={b.breed ?? ''}>
                        <td>{breedText(b.breed, lang)}</td>
                        <td>{b.active}</td>
                        <td>{b.sold}</td>
                        <td className="nowrap pos">{formatMoney(b.sales)}</td>
                        <td>{b.bought}</td>
                        <td className="nowrap">{formatMoney(b.purchases)}</td>
                        <td className={margin < 0 ? 'nowrap neg' : 'nowrap pos'}>
                          <b>{formatMoney(margin)}</b>
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
              <p className="muted small">{t('byBreedHint')}</p>
            </Card>
          ) : null}
          <Card title={'💵 ' + t('salesList')}>
            <ListTable rows={data.sales} head={[t('date'), t('code'), t('buyer'), t('weight'), t('price'), t('margin')]}>
              {(sales) => <WindowedRows count={sales.length} columns={6} row={saleRow} />}
            </ListTable>
          </Card>
          <div className="grid2 lists">
            <Card title={'🧶 ' + t('otherIncome')}>
              {others.length === 0 ? (
                <Empty>—</Empty>
              ) : (
                <table className="table">
                  <WindowedRows
                    count={others.length}
                    columns={5}
                    row={(n) => {
                      const i = others[n]!;
                      return (
                        <tr key={i.id}>
                          <td className="nowrap">{formatDate(i.date)}</td>
                          <td>{prefixedLabel(t, 'i_', i.category)}</td>
                          <td className="nowrap">
                            <b>{formatMoney(i.amount)}</b>
                          </td>
                          <td>{i.notes}</td>
                          <td>
                            <IconButton label={t('delete')} onClick={() => void removeIncome(i.id)}>
                              🗑
                            </IconButton>
                          </td>
                        </tr>
                      );
                    }}
                  />
                </table>
              )}
            </Card>
            <Card title={'✝ ' + t('deaths')}>
              {data.deaths.length === 0 ? (
                <Empty>—</Empty>
              ) : (
                <table className="table">
                  <WindowedRows
                    count={data.deaths.length}
                    columns={3}
                    row={(n) => {
                      const d = data.deaths[n]!;
                      return (
                        <tr key={d.id} className="clickable" onClick={() => go('animal', d.id)}>
                          <td className="nowrap">{formatDate(d.status_date)}</td>
                          <td className="nowrap">
                            {sexSign(d.sex)} <b>{d.code}</b>
                          </td>
                          <td>{d.status_reason || '—'}</td>
                        </tr>
                      );
                    }}
                  />
                </table>
              )}
            </Card>
          </div>
        </>
      )}
      {open === 'sale' ? <SaleDialog onClose={() => setOpen(null)} /> : null}
      {open === 'death' ? <DeathDialog onClose={() => setOpen(null)} /> : null}
      {open === 'income' ? <IncomeDialog onClose={() => setOpen(null)} /> : null}
    </div>
  );
}
