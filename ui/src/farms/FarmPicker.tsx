// The farm picker: the installation's farms with their head counts, a form
// to create a farm, the creation of a farm from a sync file, and the restore
// of a farm that fails to open from one of its backups. Opening is left to
// the shell's `onOpen`.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { confirmDialog } from '../shared/confirmDialog';
import { brandName } from '../shared/i18n/brand';
import { formatDate } from '../shared/i18n/format';
import { langNames, otherLang, type Lang } from '../shared/i18n/messages';
import { errorText } from '../shared/i18n/errorText';
import { countText } from '../shared/i18n/plural';
import { translator, type T } from '../shared/i18n/translator';
import { FieldRefusal, fieldReader } from '../shared/formFields';
import { useRun } from '../shared/useRun';
import { FarmLogo } from '../shared/widgets/FarmLogo';
import { ToastSlot } from '../shared/widgets/ToastSlot';
import type { SyncPeek } from '../host/invoke';
import { farmRegistry, type FarmBackup, type FarmInfo } from './farmRegistry';

/** The sync-file steps the picker needs; the shell passes the sync module's. */
export interface PickerSync {
  available(): boolean;
  pickFile(): Promise<string | null>;
  peek(path: string): Promise<SyncPeek>;
}

export interface FarmPickerProps {
  lang: Lang;
  setLang: (lang: Lang) => void;
  onOpen: (id: number, name?: string, syncPath?: string) => Promise<void>;
  /** Replaced by tests. */
  registry?: Pick<typeof farmRegistry, 'list' | 'add'>;
  sync: PickerSync;
  backups?: Pick<typeof farmRegistry, 'backups' | 'restore'>;
  confirm?: (question: string) => Promise<boolean>;
}

/** A refusal of the name field named in the picker's language of the moment; any other failure as it is. */
function inLanguage(failure: unknown, label: string): unknown {
  if (!(failure instanceof FieldRefusal)) return failure;
  return new FieldRefusal(failure.code, label, Object.fromEntries(Object.entries(failure.values).filter(([key]) => key !== 'field')));
}

const KIND_KEYS: Readonly<Record<string, string>> = {
  manual: 'backupKindManual',
  daily: 'backupKindDaily',
  close: 'backupKindClose',
  'before-restore': 'backupKindBeforeRestore',
  'before-sync': 'backupKindBeforeSync',
};

/** "17/12/2026 03:42 · daily" from the backup's name (a second one of the same second ends "_2"), and where it is kept. */
function backupLabel(backup: FarmBackup, t: T): string {
  if (backup.location === 'aside') return t('farmKeptAside');
  const match = /(\d{4})(\d{2})(\d{2})-(\d{2})(\d{2})\d{2}-(.+?)(?:_\d+)?\.db$/.exec(backup.name);
  const parts: string[] = [];
  if (match) {
    const [, y, m, d, hh, mm, kind = ''] = match;
    parts.push(`${formatDate(`${y}-${m}-${d}`)} ${hh}:${mm}`);
    const key = KIND_KEYS[kind];
    parts.push(key ? t(key) : kind);
  } else {
    parts.push(backup.name);
  }
  if (backup.location === 'external') parts.push(t('backupExternal'));
  return parts.join(' · ');
}

export function FarmPicker({
  lang,
  setLang,
  onOpen,
  registry = farmRegistry,
  backups = farmRegistry,
  confirm = confirmDialog,
  sync,
}: FarmPickerProps) {
  const t = translator(lang);
  const [farms, setFarms] = useState<FarmInfo[] | null>(null);
  const [adding, setAdding] = useState(false);
  const [name, setName] = useState('');
  // No farm is open yet: a failure shows in the error line, worded again
  // whenever the picker changes language (the failure is kept, not its words).
  const failed = useRef<unknown>(null);
  const { run, busy, error, fail } = useRun({
    failure: 'line',
    word: (failure) => {
      failed.current = failure;
      return errorText(failure, t);
    },
    changes: false,
  });
  const errorLine = useRef<HTMLDivElement>(null);

  // The error line is last, under the backups it may offer: below a long list it is brought into view.
  useEffect(() => {
    if (error) errorLine.current?.scrollIntoView?.({ block: 'nearest' });
  }, [error]);
  // The farm that failed to open and the backups it can come back from.
  const [recovery, setRecovery] = useState<{ id: number; backups: FarmBackup[] } | null>(null);

  useEffect(() => {
    let live = true;
    registry.list().then(
      (list) => live && setFarms(list),
      (failure: unknown) => live && void fail(failure),
    );
    return () => {
      live = false;
    };
  }, [registry, fail]);

  const openStep = async (id: number, newName?: string, path?: string) => {
    setRecovery(null);
    if (await run(() => onOpen(id, newName, path), null)) return;
    // A farm that was there before may come back from one of its backups.
    if (newName !== undefined) return;
    const found = await backups.backups(id).catch((): FarmBackup[] => []);
    if (found.length > 0) setRecovery({ id, backups: found });
  };

  const restoreStep = async (id: number, backup: FarmBackup) => {
    if (!(await confirm(t('farmRestoreConfirm')))) return;
    if (await run(() => backups.restore(id, backup.path), null)) await openStep(id);
  };

  const create = async (event: FormEvent) => {
    event.preventDefault();
    const read = fieldReader(event.currentTarget);
    let id = 0;
    let trimmed = '';
    const added = await run(async () => {
      // A name of blanks is refused with the field's name, never dropped in silence.
      trimmed = read.text(name, { name: 'farmName', label: t(empty ? 'firstFarmName' : 'newFarmName'), required: true });
      id = await registry.add(trimmed);
    }, null);
    if (added) await openStep(id, trimmed);
  };

  const importFarm = async () => {
    let opened = null as { id: number; name: string; path: string } | null;
    const picked = await run(async () => {
      const path = await sync.pickFile();
      if (!path) return;
      const peek = await sync.peek(path);
      // A name of blanks alone is no name: the new farm takes the brand.
      const fileName = typeof peek.farmName === 'string' ? peek.farmName.trim() : '';
      const newName = fileName || brandName;
      opened = { id: await registry.add(newName), name: newName, path };
    }, null);
    if (picked && opened) await openStep(opened.id, opened.name, opened.path);
  };


  const empty = farms !== null && farms.length === 0;
  const showForm = empty || adding;
  const errorLineText = error ? errorText(inLanguage(failed.current, t(empty ? 'firstFarmName' : 'newFarmName')), t) : null;

  return (
    <div className="setup" dir={lang === 'ar' ? 'rtl' : 'ltr'} lang={lang}>
      <div className="card farm-picker">
        <div className="picker-head">
          <h2>{'🏡 ' + t('chooseFarm')}</h2>
          <button type="button" className="btn small" onClick={() => setLang(otherLang(lang))}>
            {langNames[otherLang(lang)]}
          </button>
        </div>
        <ToastSlot />

        {farms === null && error === null ? <div className="muted">…</div> : null}

        {farms?.map((farm) => {
          const shown = farm.name || brandName;
          return (
            <button
              key={farm.id}
              type="button"
              className={farm.last ? 'farm-item last' : 'farm-item'}
              disabled={busy}
              onClick={() => void openStep(farm.id)}
            >
              <FarmLogo name={shown} size={52} />
              <span className="farm-text">
                <b className="farm-name">{shown}</b>
                <span className="muted">
                  {countText(lang, 'headsN', farm.animals)} · {countText(lang, 'lessonEwes', farm.ewes)}
                </span>
              </span>
              {farm.last ? <span className="badge active">{t('lastOpened')}</span> : null}
              <span className="farm-arrow" aria-hidden="true">
                {lang === 'ar' ? '←' : '→'}
              </span>
            </button>
          );
        })}


        {showForm ? (
          <form className="farm-form" noValidate onSubmit={(event) => void create(event)}>
            <label className="field">
              <span className="field-label">{empty ? t('firstFarmName') : t('newFarmName')}</span>
              <input
                name="farmName"
                autoFocus
                required
                maxLength={40}
                placeholder={t('farmName')}
                value={name}
                onChange={(event) => setName(event.target.value)}
              />
            </label>
            <div className="form-actions">
              {adding && !empty ? (
                <button type="button" className="btn" onClick={() => setAdding(false)}>
                  {t('cancel')}
                </button>
              ) : null}
              <button type="submit" className="btn primary" disabled={busy}>
                {t('createFarm')}
              </button>
            </div>
          </form>
        ) : (
          <button type="button" className="btn block dashed" disabled={busy} onClick={() => setAdding(true)}>
            {'+ ' + t('addFarm')}
          </button>
        )}

        {sync.available() ? (
          <div className="import-area">
            <button type="button" className="btn block" disabled={busy} onClick={() => void importFarm()}>
              {'📥 ' + t('importFarm')}
            </button>
            <small className="muted">{t('importFarmHint')}</small>
          </div>
        ) : null}

        <small className="muted">{t('farmsHint')}</small>

        {recovery ? (
          <section className="farm-recovery" aria-labelledby="farm-recovery-title">
            <b id="farm-recovery-title">{t('farmRestoreTitle')}</b>
            <small className="muted">{t('farmRestoreHint')}</small>
            {recovery.backups.map((backup) => (
              <button
                key={backup.path}
                type="button"
                className="btn block backup-choice"
                disabled={busy}
                onClick={() => void restoreStep(recovery.id, backup)}
              >
                {'🗂 ' + backupLabel(backup, t)}
              </button>
            ))}
          </section>
        ) : null}

        {errorLineText ? (
          <div className="farm-err" role="alert" ref={errorLine}>
            {errorLineText}
          </div>
        ) : null}
      </div>
    </div>
  );
}
