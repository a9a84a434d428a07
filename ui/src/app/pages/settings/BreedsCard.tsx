// The farm's breed list, with renames that follow onto the animals.
import { useEffect, useState, type FormEvent } from 'react';
import { breedList } from '../../../data/rules';
import { NAME_MAX_CHARS } from '../../../data/checks';
import { useApp } from '../../../shared/AppContext';
import { breedNamesAr } from '../../../shared/i18n/brand';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { useRun } from '../../../shared/useRun';
import { Card } from '../../../shared/widgets/Card';
import { breedsChanged, renamesOf, rowsOf, type BreedRow } from './breedRows';
import { IconButton } from '../../../shared/widgets/IconButton';

export function BreedsCard() {
  const { repo, settings, reloadSettings } = useApp();
  const { lang, t } = useI18n();
  const { run, busy } = useRun();
  const saved = breedList(settings);
  const [rows, setRowsState] = useState<BreedRow[]>(() => rowsOf(saved));
  const [touched, setTouched] = useState(false);
  const [newName, setNewName] = useState('');

  // Untouched, the rows follow the list saved elsewhere (a restore brings back another list).
  useEffect(() => {
    if (!touched) setRowsState(rowsOf(breedList({ breeds: settings.breeds })));
  }, [settings.breeds, touched]);

  const setRows = (change: (list: BreedRow[]) => BreedRow[]) => {
    setTouched(true);
    setRowsState(change);
  };

  const edit = (index: number, to: string) => setRows((list) => list.map((row, i) => (i === index ? { ...row, to } : row)));

  const add = (event: FormEvent) => {
    event.preventDefault();
    const name = newName.trim();
    if (name !== '') setRows((list) => [...list, { from: '', to: name }]);
    setNewName('');
  };

  const save = () =>
    run(async () => {
      await repo.saveBreeds(
        rows.map((row) => row.to),
        renamesOf(rows),
      );
      await reloadSettings();
      // The repository drops blanks and repeats: show the list it kept.
      setRowsState(rowsOf(breedList(await repo.getSettings())));
      setTouched(false);
    });

  return (
    <Card title={'🧬 ' + t('breedsTitle')}>
      <p className="muted">{t('breedsHint')}</p>
      <div className="breed-rows">
        {rows.map((row, i) => {
          const arabic = lang === 'ar' && Object.prototype.hasOwnProperty.call(breedNamesAr, row.to.trim()) ? breedNamesAr[row.to.trim()] : null;
          return (
            <div className="breed-row" key={i}>
              <input aria-label={t('breedsTitle') + ' ' + (i + 1)} maxLength={NAME_MAX_CHARS} value={row.to} onChange={(e) => edit(i, e.target.value)} />
              {arabic ? <span className="muted">{arabic}</span> : null}
              <IconButton label={t('delete')} onClick={() => setRows((list) => list.filter((_, j) => j !== i))}>
                🗑
              </IconButton>
            </div>
          );
        })}
      </div>
      <form className="row breed-add" onSubmit={add}>
        <input placeholder={t('newBreed')} aria-label={t('newBreed')} maxLength={NAME_MAX_CHARS} value={newName} onChange={(e) => setNewName(e.target.value)} />
        <button type="submit" className="btn">
          {'+ ' + t('add')}
        </button>
      </form>
      <div className="form-actions">
        <button type="button" className="btn primary" disabled={busy || !breedsChanged(rows, saved)} onClick={() => void save()}>
          {t('save')}
        </button>
      </div>
    </Card>
  );
}
