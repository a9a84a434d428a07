// A photo field: thumbnail or placeholder, a chooser, and a remove button.
import { useRef } from 'react';
import { useI18n } from '../i18n/I18nContext';
import { safePhoto, scalePhoto } from '../photo';

export interface PhotoInputProps {
  value: string | null | undefined;
  onChange: (value: string | null) => void;
  label?: string;
}

export function PhotoInput({ value, onChange, label }: PhotoInputProps) {
  const { t } = useI18n();
  const input = useRef<HTMLInputElement>(null);
  const photo = safePhoto(value);

  return (
    <div className="photo-input">
      {photo ? <img src={photo} alt="" /> : <div className="photo-ph">🐑</div>}
      <div className="photo-actions">
        <button type="button" className="btn small" onClick={() => input.current?.click()}>
          {label ?? t('choosePhoto')}
        </button>
        {photo ? (
          <button type="button" className="btn small ghost" onClick={() => onChange(null)}>
            {t('removePhoto')}
          </button>
        ) : null}
      </div>
      {/* Any image: what is kept is always re-encoded as a JPEG. */}
      <input
        ref={input}
        type="file"
        accept="image/*"
        hidden
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = '';
          if (file) scalePhoto(file).then(onChange, (error: unknown) => console.error(error));
        }}
      />
    </div>
  );
}
