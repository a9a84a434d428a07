// Every lambing of the farm, the lamb alerts above them, and the way to
// record a new one.
import { useState } from 'react';
import { useApp } from '../../../shared/AppContext';
import { BirthDialog, LambAlertsCard } from '../../../events';
import { formatDate } from '../../../shared/i18n/format';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { useLoad } from '../../../shared/useLoad';
import { Card, ListTable, Ltr, WindowedRows, PageHead } from '../../../shared/widgets';

export function BirthsPage() {
  const { repo, go } = useApp();
  const { t } = useI18n();
  const [adding, setAdding] = useState(false);
  const [rows, reload, error] = useLoad(() => repo.listLambings());

  const row = (i: number) => {
    const l = rows![i]!;
    return (
      <tr key={l.id} className="clickable" onClick={() => go('animal', l.ewe_id)}>
        <td className="nowrap">{formatDate(l.date)}</td>
        <td className="nowrap">
          <b>
            <Ltr>{l.ewe_tag ? `#${l.ewe_tag}` : l.ewe_code}</Ltr>
          </b>
        </td>
        <td className="nowrap">{l.sire_code ? <Ltr>{l.sire_code}</Ltr> : '—'}</td>
        <td>{l.born_alive}</td>
        <td>{l.stillborn}</td>
        <td>{l.notes}</td>
      </tr>
    );
  };

  return (
    <div className="page">
      <PageHead title={'🍼 ' + t('births')} load={[rows, reload, error]}>
        <button type="button" className="btn primary" onClick={() => setAdding(true)}>
          {'+ ' + t('newBirth')}
        </button>
      </PageHead>
      <LambAlertsCard />
      <Card>
        <ListTable
          rows={rows}
          error={error}
          onRetry={reload}
          head={[t('date'), t('ewe'), t('sire'), t('bornAlive'), t('stillborn'), t('notes')]}
        >
          {(list) => <WindowedRows count={list.length} columns={6} row={row} />}
        </ListTable>
      </Card>
      {adding ? <BirthDialog onClose={() => setAdding(false)} /> : null}
    </div>
  );
}
