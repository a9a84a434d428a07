// The settings page's backup section: where the data and the backups are,
// back up now, the external folder, and restoring a listed backup.
import { useApp } from '../shared/AppContext';
import { holdingFarm, useFarmHeld } from '../shared/farmHold';
import { confirmDialog } from '../shared/confirmDialog';
import { useI18n } from '../shared/i18n/I18nContext';
import { useLoad } from '../shared/useLoad';
import { useRun } from '../shared/useRun';
import { Card } from '../shared/widgets/Card';
import { Pending } from '../shared/widgets/Pending';
import { migrate } from '../data/migrate';
import { externalFailedText } from './backupOutcome';
import { backupService } from './backupService';
import { sizeKb } from './backupSize';
import './backup.css';

export function BackupCard() {
  const { farmId, repo, toast, reloadSettings } = useApp();
  // Another change bound to this farm (a site sync) runs: no restore beside it.
  const held = useFarmHeld();
  const { lang, t } = useI18n();
  const { run, busy } = useRun();
  const [paths, reloadPaths, pathsError] = useLoad(() => backupService.paths());
  const [list, reloadList, listError] = useLoad(() => backupService.list());

  // A backup kept here but not copied to the external folder says so instead of "saved".
  const backupNow = () =>
    run(async () => {
      const failed = externalFailedText(await backupService.backupNow(), lang);
      toast(failed ?? t('saved'), failed === null ? 'ok' : 'err');
    }, null);

  const chooseFolder = () =>
    run(async () => {
      const dir = await backupService.pickFolder();
      if (dir === null) return;
      await backupService.setExternal(dir);
      toast(t('saved'), 'ok');
    }, null);

  const restore = async (path: string) => {
    if (!(await confirmDialog(t('restoreConfirm')))) return;
    await run(
      () =>
        holdingFarm(async () => {
          await backupService.restore(path, farmId);
          // An older backup comes back at the schema this program reads.
          await migrate(repo.db);
          await reloadSettings();
        }),
      t('restored'),
    );
  };

  return (
    <Card title={'🛟 ' + t('backup')}>
      <p className="muted">{t('backupAuto')}</p>
      {paths ? (
        <dl className="backup-paths">
          <dt>{t('dataFolder')}</dt>
          <dd className="path">{paths.dataDir}</dd>
          <dt>{t('backupFolder')}</dt>
          <dd className="path">{paths.backupDir}</dd>
          <dt>{t('externalFolder')}</dt>
          <dd className="path">{paths.externalDir || '—'}</dd>
        </dl>
      ) : (
        <Pending error={pathsError} onRetry={reloadPaths} />
      )}
      <div className="backup-actions">
        <button type="button" className="btn primary" disabled={busy} onClick={() => void backupNow()}>
          {'💾 ' + t('backupNow')}
        </button>
        <button type="button" className="btn" disabled={busy} onClick={() => void chooseFolder()}>
          {'📁 ' + t('chooseFolder')}
        </button>
        {paths?.externalDir ? (
          <button type="button" className="btn" disabled={busy} onClick={() => void run(() => backupService.setExternal(null))}>
            {t('removeFolder')}
          </button>
        ) : null}
      </div>
      {list ? (
        <div className="backup-list">
          <table className="table small">
            <tbody>
              {list.map((entry) => (
                <tr key={entry.path}>
                  <td className="path">{entry.name}</td>
                  <td className="muted">{entry.location}</td>
                  <td className="muted num">
                    <bdi>{sizeKb(entry.size)}</bdi>
                  </td>
                  <td>
                    <button type="button" className="btn small" disabled={busy || held} onClick={() => void restore(entry.path)}>
                      {'↺ ' + t('restore')}
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      ) : (
        <Pending error={listError} onRetry={reloadList} />
      )}
    </Card>
  );
}
