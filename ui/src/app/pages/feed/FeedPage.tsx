// The feed store: a card per feed type with its stock and figures, the
// buying, use and counting of feed, the automatic consumption, and the
// history of stock moves. Listing the types books the consumption due first.
import { useState } from 'react';
import type { FeedMoveRow, FeedTypeRow } from '../../../data/feed';
import { useApp } from '../../../shared/AppContext';
import { confirmDialog } from '../../../shared/confirmDialog';
import { formatDate, formatMoney, NBSP } from '../../../shared/i18n/format';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { countText } from '../../../shared/i18n/plural';
import { useLoad } from '../../../shared/useLoad';
import { useRun } from '../../../shared/useRun';
import { useViewState } from '../../../shared/viewState';
import { Card, Empty, feedDaysLeft, formatQty, formatQtyOf, IconButton, ListTable, Pending, TotalPill, unitLabel, unitWord, WindowedRows, PageHead } from '../../../shared/widgets';
import { FeedMoveDialog, type MoveKind } from './FeedMoveDialog';
import { FeedTypesDialog } from './FeedTypesDialog';

type Open = { dialog: 'move'; kind: MoveKind; typeId?: number } | { dialog: 'types' } | null;

const chipClass: Record<MoveKind, string> = { in: 'mv in', out: 'mv out', adjust: 'mv adjust' };

export function FeedPage() {
  const { repo } = useApp();
  const { t, lang } = useI18n();
  const { run } = useRun();
  const [filter, setFilter] = useViewState<number>('feed.filter', 0);
  const [open, setOpen] = useState<Open>(null);
  const [data, reload, error] = useLoad(async () => {
    const types = await repo.listFeedTypes();
    // A filter on a type that is gone shows every type.
    const typeId = types.some((type) => type.id === filter) ? filter : 0;
    const moves = await repo.listFeedMoves({ type_id: typeId || null });
    return { types, moves, typeId };
  }, [filter]);

  const removeType = async (type: FeedTypeRow) => {
    if (await confirmDialog(t('feedTypeDelete').replace('{name}', () => type.name))) await run(() => repo.deleteFeedType(type.id));
  };
  const removeMove = async (move: FeedMoveRow) => {
    if (await confirmDialog(t(move.kind === 'in' ? 'confirmDeleteFeedIn' : 'confirmDelete')))
      await run(() => repo.deleteFeedMove(move.id));
  };

  const types = data?.types ?? [];
  const none = data !== undefined && types.length === 0;
  const unit = (u: string) => unitLabel(t, u);

  const typeCard = (type: FeedTypeRow) => {
    const kgLine = type.kg_per_unit && type.unit !== 'kg';
    const daysLeft = feedDaysLeft(type);
    return (
      <section key={type.id} className={type.low ? 'card feed-card low' : 'card feed-card'} aria-label={type.name}>
        <div className="card-head">
          <h3>{type.name}</h3>
          <div className="card-actions">
            {type.low ? <span className="badge dead">{'⚠ ' + t('lowStock')}</span> : null}
            <IconButton label={t('delete')} onClick={() => void removeType(type)}>
              🗑
            </IconButton>
          </div>
        </div>
        <div className="feed-stock">
          <b className={type.stock > 0 ? 'pos' : 'neg'}>{formatQty(type.stock)}</b>
          {NBSP + unitWord(t, lang, type.unit, type.stock)}
          {kgLine ? <span className="muted">{` ≈ ${formatQty(type.stock * type.kg_per_unit!, t('u_kg'))}`}</span> : null}
        </div>
        <button
          type="button"
          className={type.rate_qty ? 'btn dashed rated' : 'btn dashed'}
          onClick={() => setOpen({ dialog: 'move', kind: 'out', typeId: type.id })}
        >
          {type.rate_qty ? (
            <>
              {`⚙ ${t('autoUse')}: `}
              <b>{formatQtyOf(t, lang, type.rate_qty, type.unit)}</b>
              {` / ${t(type.rate_period === 'week' ? 'perWeek' : 'perDayShort')}`}
            </>
          ) : (
            '⚙ ' + t('setRate')
          )}
        </button>
        <dl className="feed-facts">
          <div>
            {`${t('avgPrice')}: `}
            {type.avg_price == null ? '—' : formatMoney(type.avg_price)}
            {` / ${unit(type.unit)}`}
          </div>
          <div>{`${t('value')}: ${formatMoney(type.value)}`}</div>
          <div>{`${t('perDay')}: ` + (type.per_day ? formatQtyOf(t, lang, type.per_day, type.unit) : '—')}</div>
          <div>
            {`${t('daysLeft')}: `}
            {daysLeft == null ? (
              '—'
            ) : (
              <span className={daysLeft <= 7 ? 'nowrap neg' : 'nowrap'}>{countText(lang, 'lessonDays', daysLeft)}</span>
            )}
          </div>
          {type.min_stock ? <div className="muted">{`${t('minStock')}: ${formatQtyOf(t, lang, type.min_stock, type.unit)}`}</div> : null}
        </dl>
        <div className="card-actions">
          <button type="button" className="btn small primary" onClick={() => setOpen({ dialog: 'move', kind: 'in', typeId: type.id })}>
            {'🛒 ' + t('buyFeed')}
          </button>
          <button
            type="button"
            className="btn small"
            disabled={type.stock <= 0}
            onClick={() => setOpen({ dialog: 'move', kind: 'out', typeId: type.id })}
          >
            {'🥣 ' + t('useFeed')}
          </button>
          <button type="button" className="btn small ghost" onClick={() => setOpen({ dialog: 'move', kind: 'adjust', typeId: type.id })}>
            {'📋 ' + t('countFeed')}
          </button>
        </div>
      </section>
    );
  };

  const moveRow = (m: FeedMoveRow) => {
    const minus = m.kind === 'out' || (m.kind === 'adjust' && m.qty < 0);
    const label = m.auto ? '⚙ ' + t('mv_auto') : m.initial ? t('mv_initial') : t(`mv_${m.kind}`);
    return (
      <tr key={m.id}>
        <td className="nowrap">{formatDate(m.date)}</td>
        <td>
          <b>{m.type_name}</b>
        </td>
        <td>
          <span className={chipClass[m.kind]}>{label}</span>
        </td>
        <td className={minus ? 'nowrap neg' : 'nowrap pos'}>{`${minus ? '−' : '+'}${formatQtyOf(t, lang, Math.abs(m.qty), m.unit)}`}</td>
        <td className="nowrap">{m.unit_price ? formatMoney(m.unit_price) : ''}</td>
        <td className="nowrap">{m.total ? formatMoney(m.total) : ''}</td>
        <td>{[m.supplier, m.notes].filter(Boolean).join(' · ')}</td>
        <td>
          <IconButton label={t('delete')} onClick={() => void removeMove(m)}>
            🗑
          </IconButton>
        </td>
      </tr>
    );
  };

  return (
    <div className="page">
      <PageHead title={'🌾 ' + t('feed')} load={[data, reload, error]}>
        <button type="button" className="btn primary" disabled={types.length === 0} onClick={() => setOpen({ dialog: 'move', kind: 'in' })}>
          {'🛒 ' + t('buyFeed')}
        </button>
        <button type="button" className="btn" disabled={types.length === 0} onClick={() => setOpen({ dialog: 'move', kind: 'out' })}>
          {'🥣 ' + t('useFeed')}
        </button>
        <button type="button" className="btn" onClick={() => setOpen({ dialog: 'types' })}>
          {'🏷 ' + t('feedTypes')}
        </button>
      </PageHead>
      {!data ? (
        <Card>
          <Pending error={error} onRetry={reload} />
        </Card>
      ) : none ? (
        <Card>
          <Empty>
            {t('noFeedTypes')}
            <br />
            <br />
            <button type="button" className="btn primary" onClick={() => setOpen({ dialog: 'types' })}>
              {'+ ' + t('addFeedType')}
            </button>
          </Empty>
        </Card>
      ) : (
        <>
          <div>
            <TotalPill figures={[[t('stockValue'), formatMoney(types.reduce((sum, type) => sum + type.value, 0))]]} />
          </div>
          <div className="feed-cards">{types.map(typeCard)}</div>
          <Card
            title={t('feedHistory')}
            actions={
              <select aria-label={t('type')} value={data.typeId} onChange={(e) => setFilter(Number(e.target.value))}>
                <option value={0}>{t('all')}</option>
                {types.map((type) => (
                  <option key={type.id} value={type.id}>
                    {type.name}
                  </option>
                ))}
              </select>
            }
          >
            <ListTable
              rows={data.moves}
              head={[t('date'), t('type'), t('operation'), t('qty'), t('unitPrice'), t('total'), t('notes'), '']}
            >
              {(moves) => <WindowedRows count={moves.length} columns={8} row={(i) => moveRow(moves[i]!)} />}
            </ListTable>
          </Card>
        </>
      )}
      {open?.dialog === 'move' ? <FeedMoveDialog kind={open.kind} typeId={open.typeId} types={types} onClose={() => setOpen(null)} /> : null}
      {open?.dialog === 'types' ? <FeedTypesDialog onClose={() => setOpen(null)} /> : null}
    </div>
  );
}
