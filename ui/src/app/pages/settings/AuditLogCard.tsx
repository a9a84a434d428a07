// The newest entries of the farm's audit log. Details are shown as the text
// stored, never read as markup.
import { useApp } from '../../../shared/AppContext';
import { formatDate } from '../../../shared/i18n/format';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { useLoad } from '../../../shared/useLoad';
import { Card } from '../../../shared/widgets/Card';
import { Pending } from '../../../shared/widgets/Pending';

interface AuditRow {
  id: number;
  ts: string;
  action: string;
  entity: string;
  entity_id: number | null;
  details: string | null;
}

/** "2024-03-07 14:05:09" → "07/03/2024 14:05". */
export function auditTime(ts: string): string {
  return `${formatDate(ts)} ${ts.slice(11, 16)}`;
}

export function AuditLogCard() {
  const { repo } = useApp();
  const { t } = useI18n();
  const [rows, reload, error] = useLoad(async () => (await repo.auditLog(100)) as unknown as AuditRow[]);

  return (
    <Card title={'📜 ' + t('auditLog')}>
      {rows ? (
        <div className="backup-list">
          <table className="table small">
            <tbody>
              {rows.map((row) => (
                <tr key={row.id}>
                  <td className="nowrap">{auditTime(row.ts)}</td>
                  <td>
                    <bdi>{row.action}</bdi>
                  </td>
                  <td className="nowrap">
                    <bdi dir="ltr">{row.entity_id == null ? row.entity : `${row.entity} ${row.entity_id}`}</bdi>
                  </td>
                  <td className="muted">
                    {/* Stored details are left-to-right text: they are cut at their own end. */}
                    <div className="ellipsis audit-details" dir="ltr" title={row.details ?? undefined}>
                      {row.details ?? ''}
                    </div>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      ) : (
        <Pending error={error} onRetry={reload} />
      )}
    </Card>
  );
}
