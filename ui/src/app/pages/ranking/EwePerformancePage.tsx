// The ewe ranking: every ewe judged by what she produced, with the verdict
// chips, the summary by breed, the sortable table and printing.
import { useMemo } from 'react';
import type { EweRow } from '../../../data/ewePerformance';
import { useApp } from '../../../shared/AppContext';
import { formatMoney } from '../../../shared/i18n/format';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { useLoad } from '../../../shared/useLoad';
import { useViewState } from '../../../shared/viewState';
import { reasonText } from './reasonText';
import { Card, CutText, Empty, Ltr, Pending, StatusBadge, WindowedRows, breedText, prefixedLabel, printPage, PageHead, usePrinting } from '../../../shared/widgets';
import {
  breedFilterOf,
  breedSummary,
  chipCounts,
  filterRanking,
  perLambing,
  printSheets,
  rankingItems,
  sortKeys,
  sortRanking,
  totals,
  verdictChips,
  type RankingItem,
  type SortKey,
} from './ranking';

const COLUMNS = 11;

// Paper: the rows' estimated heights in CSS pixels on an A4 page, and what a
// sheet of them may take: a page holds about 950 under the headings, the rest
// is room for an estimate that falls short and for Letter, the shorter paper.
// The last sheet also holds the total.
const SHEET_BUDGET = 760;
const TOTAL_HEIGHT = 40;
const REASON_CHARS_PER_LINE = 36;
function printedHeight(item: RankingItem, reasonsText: (row: EweRow) => string): number {
  if (item.kind === 'breed') return 36;
  const r = item.row;
  const codeLines = 1 + (r.ear_tag ? 1 : 0) + (r.name ? 1 : 0);
  const verdictLines = r.status === 'active' ? 1 + Math.ceil(reasonsText(r).length / REASON_CHARS_PER_LINE) : 1;
  return 20 + 17 * Math.max(codeLines, verdictLines);
}

export function EwePerformancePage() {
  const { repo, go } = useApp();
  const { t, lang } = useI18n();
  const printing = usePrinting();
  const [storedSort, setSort] = useViewState<string>('ewes.sort', 'verdict');
  const [active, setActive] = useViewState('ewes.active', true);
  const [vf, setVf] = useViewState<string>('ewes.vf', 'all');
  const [storedBreed, setBreed] = useViewState<string>('ewes.breed', 'all');
  const [grouped, setGrouped] = useViewState('ewes.grouped', true);
  const [rows, reload, error] = useLoad(() => repo.ewePerformance());
  const sort: SortKey = (sortKeys as readonly string[]).includes(storedSort) ? (storedSort as SortKey) : 'verdict';
  const breed = rows ? breedFilterOf(storedBreed, rows) : 'all';

  const view = useMemo(() => {
    if (!rows) return null;
    const shown = filterRanking(rows, { active, vf, breed });
    const sorted = sortRanking(shown, sort, grouped);
    return {
      chips: chipCounts(rows),
      breeds: breedSummary(active ? rows.filter((r) => r.status === 'active') : rows),
      shown: sorted,
      items: rankingItems(sorted, grouped),
      sum: totals(shown),
    };
  }, [rows, active, vf, breed, sort, grouped]);

  const money = (value: number, signed = false) => (
    <span className={signed ? (value < 0 ? 'neg' : 'pos') : 'pos'}>{formatMoney(value)}</span>
  );
  const reasons = (row: EweRow) => row.assess.reasons.map((r) => reasonText(r, t, lang)).join(' · ');

  // Headers sort by a click on the cell itself: buttons are not printed.
  const header = (key: string, sortKey?: SortKey, num = false) => {
    const cls = [num ? 'num' : '', sortKey ? 'sortable' : '', sortKey === sort ? 'on' : ''].filter(Boolean).join(' ');
    return (
      <th
        className={cls || undefined}
        aria-sort={sortKey === sort ? 'other' : undefined}
        tabIndex={sortKey ? 0 : undefined}
        onClick={sortKey ? () => setSort(sortKey) : undefined}
        onKeyDown={sortKey ? (e) => e.key === 'Enter' && setSort(sortKey) : undefined}
      >
        {t(key) + (sortKey === sort ? ' ▾' : '')}
      </th>
    );
  };

  const item = (i: number) => {
    const it = view!.items[i]!;
    if (it.kind === 'breed')
      return (
        <tr key={`b-${it.breed}`} className="group-row">
          <td colSpan={COLUMNS}>
            🧬 {breedText(it.breed, lang)} <span className="muted">({it.count})</span>
          </td>
        </tr>
      );
    const r = it.row;
    return (
      <tr key={r.id} className="clickable" onClick={() => go('animal', r.id)}>
        <td>
          <b>
            <Ltr>{r.code}</Ltr>
          </b>
          {r.ear_tag ? (
            <>
              {' '}
              <Ltr>{`#${r.ear_tag}`}</Ltr>
            </>
          ) : null}
          {r.name ? (
            <>
              {' · '}
              <CutText text={r.name} />
            </>
          ) : null}
        </td>
        <td>
          {r.status === 'active' ? (
            <>
              <span className={`vbadge v-${r.assess.verdict}`}>{prefixedLabel(t, 'v_', r.assess.verdict)}</span>
              <div className="small muted">{reasons(r)}</div>
            </>
          ) : (
            <StatusBadge status={r.status} t={t} />
          )}
        </td>
        <td className="num">{r.lambings}</td>
        <td className="num">
          <b>{r.offspring}</b>
          {r.stillborn > 0 ? <span className="muted"> (+{r.stillborn} ✝)</span> : null}
        </td>
        <td className="num">{r.off_active}</td>
        <td className="num">{r.off_sold}</td>
        <td className="num">{r.off_dead}</td>
        <td className="num">
          <b>{money(r.off_income)}</b>
        </td>
        <td className="num">{r.purchase_price != null ? formatMoney(r.purchase_price) : '—'}</td>
        <td className="num">{r.own_sale != null ? formatMoney(r.own_sale) : '—'}</td>
        <td className="num">
          <b>{money(r.balance, true)}</b>
        </td>
      </tr>
    );
  };

  const head = (
    <thead>
      <tr>
        {header('ewe', 'code')}
        {header('advice', 'verdict')}
        {header('lambingsShort', undefined, true)}
        {header('offspringN', 'offspring', true)}
        {header('offAlive', undefined, true)}
        {header('offSold', 'off_sold', true)}
        {header('offDead', undefined, true)}
        {header('offIncome', 'off_income', true)}
        {header('purchasePrice', undefined, true)}
        {header('ownSale', undefined, true)}
        {header('balance', 'balance', true)}
      </tr>
    </thead>
  );
  const foot = view ? (
    <tfoot>
      <tr className="total-row">
        <td>
          {t('total')} ({view.shown.length})
        </td>
        <td />
        <td className="num">{view.sum.lambings}</td>
        <td className="num">{view.sum.offspring}</td>
        <td className="num">{view.sum.off_active}</td>
        <td className="num">{view.sum.off_sold}</td>
        <td className="num">{view.sum.off_dead}</td>
        <td className="num">{money(view.sum.off_income)}</td>
        <td />
        <td />
        <td className="num">{money(view.sum.balance, true)}</td>
      </tr>
    </tfoot>
  ) : null;

  return (
    <div className="page">
      <PageHead title={<>🏆 {t('ewePerf')}</>} load={[rows, reload, error]}>
        <label className="check-row">
          <input type="checkbox" checked={active} onChange={(e) => setActive(e.target.checked)} />
          {t('s_active')}
        </label>
        <button type="button" className="btn" onClick={printPage}>
          {'🖨 ' + t('print')}
        </button>
      </PageHead>
      <p className="muted">{`${t('ewePerfHint')}. ${t('balanceHint')}.`}</p>
      {!view ? (
        <Pending error={error} onRetry={reload} />
      ) : (
        <>
          <div className="chips" role="group" aria-label={t('advice')}>
            {(['all', ...verdictChips] as const).map((v) => (
              <button
                key={v}
                type="button"
                className={v === vf ? `chip on v-${v}` : `chip v-${v}`}
                aria-pressed={v === vf}
                onClick={() => setVf(v)}
              >
                {v === 'all' ? t('all') : prefixedLabel(t, 'v_', v)} <b>{view.chips[v]}</b>
              </button>
            ))}
          </div>
          <details className="rules">
            <summary>{'ℹ️ ' + t('rulesTitle')}</summary>
            <p>{t('rulesText')}</p>
          </details>
          {view.breeds.length ? (
            <Card title={'🧬 ' + t('byBreedEwes')}>
              <table className="table small breed-ranking">
                <thead>
                  <tr>
                    <th>{t('breed')}</th>
                    <th className="num">{t('c_ewe')}</th>
                    <th className="num">{t('lambingsShort')}</th>
                    <th className="num">{t('offspringN')}</th>
                    <th className="num">{t('perEwe')}</th>
                    <th className="num">{t('offSold')}</th>
                    <th className="num">{t('offIncome')}</th>
                    <th className="num">{t('balance')}</th>
                    <th>{t('advice')}</th>
                  </tr>
                </thead>
                <tbody>
                  {view.breeds.map((g) => (
                    <tr
                      key={g.breed}
                      className={g.breed === breed ? 'clickable chosen' : 'clickable'}
                      onClick={() => setBreed(g.breed === breed ? 'all' : g.breed)}
                    >
                      <td>{breedText(g.breed, lang)}</td>
                      <td className="num">{g.ewes}</td>
                      <td className="num">{g.lambings}</td>
                      <td className="num">{g.offspring}</td>
                      <td className="num">{perLambing(g)}</td>
                      <td className="num">{g.off_sold}</td>
                      <td className="num">
                        <b>{money(g.off_income)}</b>
                      </td>
                      <td className="num">
                        <b>{money(g.balance, true)}</b>
                      </td>
                      <td>
                        {g.star ? <span className="vbadge v-star">{`${t('v_star')} ${g.star}`}</span> : null}{' '}
                        {g.replace ? <span className="vbadge v-replace">{`${t('v_replace')} ${g.replace}`}</span> : null}
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
              <p className="small muted">{t('byBreedEwesHint')}</p>
            </Card>
          ) : null}
          <div className="row">
            <label className="check-row">
              <input type="checkbox" checked={grouped} onChange={(e) => setGrouped(e.target.checked)} />
              {t('groupByBreed')}
            </label>
            {breed !== 'all' ? (
              <button type="button" className="btn small" onClick={() => setBreed('all')}>
                {'✕ ' + breedText(breed, lang)}
              </button>
            ) : null}
          </div>
          <Card>
            {view.shown.length === 0 ? (
              <Empty>—</Empty>
            ) : printing ? (
              // On paper, sheets of rows that each stand whole on a page under the headings.
              printSheets(view.items, (it) => printedHeight(it, reasons), SHEET_BUDGET, TOTAL_HEIGHT).map((sheet, n, all) => (
                <div key={sheet[0]} className="print-sheet">
                  <table className="table ranking">
                    <RankingCols />
                    {head}
                    <tbody>{sheet.map(item)}</tbody>
                    {n === all.length - 1 ? foot : null}
                  </table>
                </div>
              ))
            ) : (
              <table className="table ranking">
                {head}
                <WindowedRows count={view.items.length} columns={COLUMNS} row={item} estimate={64} />
                {foot}
              </table>
            )}
          </Card>
        </>
      )}
    </div>
  );
}

/**
 * The printed sheets' column widths: every sheet is a table of its own, and they line up.
 * Each count column is as wide as its heading's word needs, so that no heading runs into the next.
 */
function RankingCols() {
  return (
    <colgroup>
      <col className="c-ewe" />
      <col className="c-advice" />
      <col className="c-lambings" />
      <col className="c-offspring" />
      <col className="c-count" />
      <col className="c-count" />
      <col className="c-dead" />
      {Array.from({ length: 4 }, (_, i) => (
        <col key={`m${i}`} className="c-money" />
      ))}
    </colgroup>
  );
}
