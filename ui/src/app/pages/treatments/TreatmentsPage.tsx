// The vaccinations, medicines and dewormings given to the flock, newest
// first, and the way to record one or to keep the list of types.
import { useState } from 'react';
import { useApp } from '../../../shared/AppContext';
import { confirmDialog } from '../../../shared/confirmDialog';
import { TreatmentDialog, TreatmentTypesDialog } from '../../../events';
import { formatDate, formatMoney } from '../../../shared/i18n/format';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { useLoad } from '../../../shared/useLoad';
import { useRun } from '../../../shared/useRun';
import { Card, CutText, IconButton, ListTable, LoadError, prefixedLabel, WindowedRows, PageHead } from '../../../shared/widgets';

export function TreatmentsPage() {
  const { repo } = useApp();
  const { t } = useI18n();
  const { run } = useRun();
  const [open, setOpen] = useState<'treatment' | 'types' | null>(null);
  const [rows, reload, error] = useLoad(() => repo.listTreatments());
  const [types, reloadTypes, typesError] = useLoad(() => repo.listTreatmentTypes());

  const remove = async (id: number) => {
    if (await confirmDialog(t('confirmDelete'))) await run(() => repo.deleteTreatment(id));
  };

  const row = (i: number) => {
    const tr = rows![i]!;
    return (
      <tr key={tr.id}>
        <td className="nowrap">{formatDate(tr.date)}</td>
        <td>
          <b>{tr.type_name}</b> <span className="muted">{prefixedLabel(t, 'k_', tr.kind)}</span>
        </td>
        <td className="nowrap">
          {tr.n_animals}
          {tr.zone_name ? (
            <span className="badge active zone-badge">
              {'🏡 '}
              <CutText text={tr.zone_name} />
            </span>
          ) : null}
        </td>
        <td className="nowrap">{tr.dose ? <CutText text={tr.dose} /> : null}</td>
        <td className="nowrap">{tr.cost ? formatMoney(tr.cost) : ''}</td>
        <td className="nowrap">{tr.next_date ? formatDate(tr.next_date) : ''}</td>
        <td>{tr.notes}</td>
        <td>
          <IconButton label={t('delete')} onClick={() => void remove(tr.id)}>
            🗑
          </IconButton>
        </td>
      </tr>
    );
  };

  return (
    <div className="page">
      <PageHead title={'💉 ' + t('treatments')} load={[rows, reload, error]}>
        <button
          type="button"
          className="btn primary"
          onClick={() => setOpen(types && types.length === 0 ? 'types' : 'treatment')}
        >
          {'+ ' + t('newTreatment')}
        </button>
        <button type="button" className="btn" onClick={() => setOpen('types')}>
          {'🏷 ' + t('types')}
        </button>
      </PageHead>
      <LoadError error={typesError} onRetry={reloadTypes} stale={types !== undefined} />
      <Card>
        <ListTable
          rows={rows}
          error={error}
          onRetry={reload}
          head={[t('date'), t('type'), t('nAnimals'), t('dose'), t('cost'), t('nextDate'), t('notes'), '']}
        >
          {(list) => <WindowedRows count={list.length} columns={8} row={row} />}
        </ListTable>
      </Card>
      {open === 'treatment' ? <TreatmentDialog onClose={() => setOpen(null)} /> : null}
      {open === 'types' ? <TreatmentTypesDialog onClose={() => setOpen(null)} /> : null}
    </div>
  );
}
