// The sync page: sync files between devices without internet (export, then
// import with a confirmation of what the file holds and its result), and the
// site account panel below.
import { useState } from 'react';
import { useApp } from '../../../shared/AppContext';
import { holdingFarm, useFarmHeld } from '../../../shared/farmHold';
import { useI18n } from '../../../shared/i18n/I18nContext';
import type { Lang } from '../../../shared/i18n/messages';
import { useRun } from '../../../shared/useRun';
import { Card, Modal } from '../../../shared/widgets';
import { deviceLabel } from '../../../sync/deviceLabel';
import { readLastSync } from '../../../sync/lastSync';
import { syncFiles } from '../../../sync/syncFiles';
import type { SyncPeek, SyncSummary } from '../../../sync/types';
import { SiteSyncPanel } from './SiteSyncPanel';

interface PendingImport {
  path: string;
  peek: SyncPeek;
}

const shown = (value: unknown): string => (value == null ? '' : String(value));

const RENAME_ARROW = ' \u2192 ';

/**
 * "old → new" with each value in its own direction: an ear tag in Arabic text
 * would otherwise carry its neighbours' digits and brackets across the arrow.
 */
export function Renamed({ text, lang }: { text: string; lang: Lang }) {
  const at = text.indexOf(RENAME_ARROW);
  if (at < 0) return <bdi>{text}</bdi>;
  return (
    <>
      <bdi>{text.slice(0, at)}</bdi>
      {lang === 'ar' ? ' ← ' : ' → '}
      <bdi>{text.slice(at + RENAME_ARROW.length)}</bdi>
    </>
  );
}

/**
 * "device · time" of a sync file, each isolated: a device written right to left
 * would otherwise pull the time's digits into its own order.
 */
function FileOrigin({ device, exportedAt }: { device: unknown; exportedAt: unknown }) {
  return (
    <>
      <bdi>{deviceLabel(device)}</bdi>
      {' · '}
      <span className="ltr">{shown(exportedAt)}</span>
    </>
  );
}

export function SyncPage() {
  const { farmId, settings, toast, changed, reloadSettings } = useApp();
  const { lang, t } = useI18n();
  // A site sync holds the farm: no file import or export beside it.
  const held = useFarmHeld();
  const farmName = settings.farmName;
  const [pending, setPending] = useState<PendingImport | null>(null);
  const [result, setResult] = useState<SyncSummary | null>(null);
  const [stamp, setStamp] = useState(() => readLastSync(farmName));

  // Each step says its own success; the import moves the data version itself.
  const { run, busy } = useRun({ changes: false });
  const guarded = (action: () => Promise<void>) => run(action, null);

  const exportFile = () =>
    guarded(async () => {
      const size = await syncFiles.exportFile(farmName);
      if (size === null) return;
      toast(`${t('syncExported')} (${size})`, 'ok');
      setStamp(readLastSync(farmName));
    });

  const pickFile = () =>
    guarded(async () => {
      const path = await syncFiles.pickFile();
      if (path) setPending({ path, peek: await syncFiles.peek(path) });
    });

  const importFile = (job: PendingImport) =>
    guarded(async () => {
      const summary = await holdingFarm(() => syncFiles.importFile(job.path, job.peek.otherFarm, farmName, farmId));
      setPending(null);
      setResult(summary);
      await reloadSettings();
      changed();
      setStamp(readLastSync(farmName));
    });

  return (
    <div className="page sync-page">
      <div className="page-head">
        <h1>{'🔄 ' + t('syncTitle')}</h1>
      </div>
      <Card>
        <p>{t('syncHow')}</p>
        <ol className="sync-steps">
          <li>{'📤 ' + t('syncStep1')}</li>
          <li>{'🔌 ' + t('syncStep2')}</li>
          <li>{'📥 ' + t('syncStep3')}</li>
        </ol>
        <div className="sync-actions">
          <button type="button" className="btn primary big" disabled={busy || held} onClick={exportFile}>
            {'📤 ' + t('syncExport')}
          </button>
          <button type="button" className="btn big" disabled={busy || held} onClick={pickFile}>
            {'📥 ' + t('syncImport')}
          </button>
        </div>
        <p className="small muted sync-last">
          {t('syncLast') + ' (💻) : '}
          {stamp ? (
            <bdi className="ltr" dir="ltr">
              {stamp}
            </bdi>
          ) : (
            t('syncNever')
          )}
        </p>
        <p className="small muted">{'🛟 ' + t('syncBackupNote')}</p>
      </Card>
      <SiteSyncPanel />
      {pending ? (
        <Modal title={'📥 ' + t('syncImport')} onClose={() => setPending(null)}>
          <p>
            <b>{t('syncConfirm')}</b>
          </p>
          <dl className="kv">
            <dt>{t('syncFileOf')}</dt>
            <dd>{shown(pending.peek.farmName) || '—'}</dd>
            <dt>{t('syncFrom')}</dt>
            <dd>
              <FileOrigin device={pending.peek.device} exportedAt={pending.peek.exportedAt} />
            </dd>
            <dt>🐑</dt>
            <dd>{shown(pending.peek.animals)}</dd>
          </dl>
          {pending.peek.otherFarm ? <div className="warn-box">{t('syncOtherFarm')}</div> : null}
          <div className="form-actions">
            <button
              type="button"
              className={pending.peek.otherFarm ? 'btn danger' : 'btn primary'}
              disabled={busy || held}
              onClick={() => importFile(pending)}
            >
              {'📥 ' + t('syncImport')}
            </button>
            <button type="button" className="btn" onClick={() => setPending(null)}>
              {t('cancel')}
            </button>
          </div>
        </Modal>
      ) : null}
      {result ? (
        <Modal title={'✅ ' + t('syncDone')} onClose={() => setResult(null)}>
          <p>
            {`${t('syncFrom')} `}
            <FileOrigin device={result.device} exportedAt={result.exportedAt} />
          </p>
          <ul className="sync-counts">
            <li>{`➕ ${result.added} ${t('syncAdded')}`}</li>
            <li>{`✏️ ${result.updated} ${t('syncUpdated')}`}</li>
            <li>{`🗑 ${result.deleted} ${t('syncDeleted')}`}</li>
            {result.recorded ? <li>{`🗂 ${result.recorded} ${t('syncRecorded')}`}</li> : null}
          </ul>
          {result.renamed.length ? (
            <>
              <p>
                <b>{t('syncRenamed')}</b>
              </p>
              <ul className="sync-renamed">
                {result.renamed.map((text, i) => (
                  <li key={i}>
                    <Renamed text={text} lang={lang} />
                  </li>
                ))}
              </ul>
            </>
          ) : null}
          <div className="form-actions">
            <button type="button" className="btn primary" onClick={() => setResult(null)}>
              OK
            </button>
          </div>
        </Modal>
      ) : null}
    </div>
  );
}
