// The farm's expenses of a month or of all time, operating and capital with
// their totals, the receipts, and the expenses entered by hand.
import { useState } from 'react';
import { monthPeriod, today } from '../../../data/dates';
import type { ExpenseRow } from '../../../data/money';
import { isCapital } from '../../../data/rules';
import { useApp } from '../../../shared/AppContext';
import { confirmDialog } from '../../../shared/confirmDialog';
import { MonthBar } from '../../../events';
import { formatDate, formatMoney } from '../../../shared/i18n/format';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { safePhoto } from '../../../shared/photo';
import { useLoad } from '../../../shared/useLoad';
import { useRun } from '../../../shared/useRun';
import { useViewState } from '../../../shared/viewState';
import { Card, expenseNoteText, IconButton, ListTable, Modal, prefixedLabel, Segmented, TotalPill, WindowedRows, PageHead } from '../../../shared/widgets';
import { ExpenseDialog } from './ExpenseDialog';

type Kind = 'all' | 'operating' | 'capital';

function sums(rows: readonly ExpenseRow[]): { operating: number; capital: number } {
  let operating = 0;
  let capital = 0;
  for (const r of rows) {
    if (isCapital(r.category)) capital += r.amount;
    else operating += r.amount;
  }
  return { operating, capital };
}

export function ExpensesPage() {
  const { repo, toast } = useApp();
  const { t, lang } = useI18n();
  const { run } = useRun();
  const look = useRun({ changes: false });
  const [month, setMonth] = useViewState<string>('expenses.month', today().slice(0, 7));
  const [kind, setKind] = useViewState<Kind>('expenses.kind', 'all');
  const [adding, setAdding] = useState(false);
  const [receipt, setReceipt] = useState<string | null>(null);
  const [data, reload, error] = useLoad(async () => {
    const [rows, allTime] = await Promise.all([
      repo.listExpenses(monthPeriod(month)),
      month ? repo.listExpenses() : Promise.resolve(null),
    ]);
    return { rows, totals: sums(rows), allTime: allTime ? sums(allTime) : null };
  }, [month]);

  const shown = data ? data.rows.filter((r) => kind === 'all' || (kind === 'capital') === isCapital(r.category)) : [];

  const showReceipt = (id: number) =>
    look.run(async () => {
      const photo = safePhoto(await repo.getReceipt(id));
      // A receipt that is not a readable image says so rather than showing nothing.
      if (photo) setReceipt(photo);
      else toast(t('receiptUnreadable'), 'err');
    }, null);

  const remove = async (id: number) => {
    if (await confirmDialog(t('confirmDelete'))) await run(() => repo.deleteExpense(id));
  };

  const row = (r: ExpenseRow) => (
    <tr key={r.id}>
      <td className="nowrap">{formatDate(r.date)}</td>
      <td>
        {prefixedLabel(t, 'e_', r.category)}
        {isCapital(r.category) ? <span className="badge cap">{t('capital')}</span> : null}
      </td>
      <td className="nowrap">
        <b>{formatMoney(r.amount)}</b>
      </td>
      <td>
        {expenseNoteText(t, lang, r)}
        {r.source_type ? <span className="badge">{t('linked')}</span> : null}
      </td>
      <td className="nowrap">
        {r.has_receipt ? (
          <IconButton label={t('receipt')} onClick={() => void showReceipt(r.id)}>
            🧾
          </IconButton>
        ) : null}
        {r.source_type ? null : (
          <IconButton label={t('delete')} onClick={() => void remove(r.id)}>
            🗑
          </IconButton>
        )}
      </td>
    </tr>
  );

  const total = (key: 'operating' | 'capital', className?: string) => (
    <TotalPill
      className={className}
      figures={[[t(key), formatMoney(data!.totals[key])]]}
      allTime={data!.allTime ? <b>{formatMoney(data!.allTime[key])}</b> : null}
    />
  );

  return (
    <div className="page">
      <PageHead title={'💰 ' + t('expenses')} load={[data, reload, error]}>
        <button type="button" className="btn primary" onClick={() => setAdding(true)}>
          {'+ ' + t('newExpense')}
        </button>
      </PageHead>
      <MonthBar
        month={month}
        onMonth={setMonth}
        totals={
          data ? (
            <>
              {total('operating')}
              {total('capital', 'cap')}
            </>
          ) : null
        }
      >
        <Segmented<Kind>
          label={t('category')}
          value={kind}
          onChange={setKind}
          options={[
            { value: 'all', label: t('allExpenses') },
            { value: 'operating', label: t('operating') },
            { value: 'capital', label: t('capital') },
          ]}
        />
      </MonthBar>
      <Card>
        <ListTable
          rows={data ? shown : undefined}
          error={error}
          onRetry={reload}
          head={[t('date'), t('category'), t('amount'), t('notes'), '']}
        >
          {(list) => <WindowedRows count={list.length} columns={5} row={(i) => row(list[i]!)} />}
        </ListTable>
      </Card>
      {adding ? <ExpenseDialog onClose={() => setAdding(false)} /> : null}
      {receipt ? (
        <Modal wide title={t('receipt')} onClose={() => setReceipt(null)}>
          <img className="receipt-img" src={receipt} alt={t('receipt')} />
        </Modal>
      ) : null}
    </div>
  );
}
