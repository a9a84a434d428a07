// A select of the farm's breeds, with a free-text mode for another breed.
import { useState } from 'react';
import { breedList } from '../../data/rules';
import { NAME_MAX_CHARS } from '../../data/checks';
import { useApp } from '../AppContext';
import { breedOptionLabel } from '../i18n/brand';
import { useI18n } from '../i18n/I18nContext';

export interface BreedSelectProps {
  value: string | null | undefined;
  onChange: (value: string) => void;
}

const OTHER = '\u0000other';

export function BreedSelect({ value, onChange }: BreedSelectProps) {
  const { settings } = useApp();
  const { lang } = useI18n();
  const breeds = breedList(settings);
  const current = value ?? '';
  const [free, setFree] = useState(current !== '' && !breeds.includes(current));

  return (
    <div className="breed-select">
      <select
        value={free ? OTHER : current}
        onChange={(event) => {
          const chosen = event.target.value;
          if (chosen === OTHER) {
            setFree(true);
            onChange('');
          } else {
            setFree(false);
            onChange(chosen);
          }
        }}
      >
        <option value="">—</option>
        {breeds.map((breed) => (
          <option key={breed} value={breed}>
            {breedOptionLabel(breed, lang)}
          </option>
        ))}
        <option value={OTHER}>{lang === 'ar' ? 'أخرى...' : 'Autre...'}</option>
      </select>
      {free ? (
        <input
          autoFocus
          maxLength={NAME_MAX_CHARS}
          value={current}
          placeholder={lang === 'ar' ? 'اسم السلالة' : 'Nom de la race'}
          onChange={(event) => onChange(event.target.value)}
        />
      ) : null}
    </div>
  );
}
