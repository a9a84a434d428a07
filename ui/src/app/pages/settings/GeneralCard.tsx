// The farm's general settings. The form follows the settings changed
// elsewhere (the sidebar's buttons) until the user edits it.
import { useEffect, useId, useState, type FormEvent } from 'react';
import { useApp } from '../../../shared/AppContext';
import { fieldReader } from '../../../shared/formFields';
import { useI18n } from '../../../shared/i18n/I18nContext';
import { langNames } from '../../../shared/i18n/messages';
import { translator } from '../../../shared/i18n/translator';
import { useRun } from '../../../shared/useRun';
import { Card } from '../../../shared/widgets/Card';
import { FarmLogo } from '../../../shared/widgets/FarmLogo';
import { Field } from '../../../shared/widgets/Field';
import { FormActions } from '../../../shared/widgets/FormActions';
import { WholeInput } from '../../../shared/widgets/NumberInputs';
import { formOf, numberFields, settingsOf, type GeneralForm } from './generalForm';

function Toggle({ label, value, options, onChange }: {
  label: string;
  value: string;
  options: readonly { value: string; text: string }[];
  onChange: (value: string) => void;
}) {
  const id = useId();
  return (
    <div className="field">
      <span className="field-label" id={id}>
        {label}
      </span>
      <div className="seg" role="group" aria-labelledby={id}>
        {options.map((option) => (
          <button
            key={option.value}
            type="button"
            className={value === option.value ? 'on' : ''}
            aria-pressed={value === option.value}
            onClick={() => onChange(option.value)}
          >
            {option.text}
          </button>
        ))}
      </div>
    </div>
  );
}

export function GeneralCard() {
  const { repo, settings, reloadSettings } = useApp();
  const { t } = useI18n();
  const { run, busy } = useRun();
  const [form, setForm] = useState<GeneralForm>(() => formOf(settings));
  const [touched, setTouched] = useState(false);

  useEffect(() => {
    if (!touched) setForm(formOf(settings));
  }, [settings, touched]);

  const set = (field: keyof GeneralForm, value: string) => {
    setTouched(true);
    setForm((current) => ({ ...current, [field]: value }));
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const read = fieldReader(event.currentTarget);
    // The toast speaks the language just saved, not the one being left.
    const saved = translator(form.lang === 'fr' ? 'fr' : 'ar')('saved');
    void run(async () => {
      await repo.saveSettings(settingsOf(form, read, t, formOf(settings)));
      await reloadSettings();
      setTouched(false);
    }, saved);
  };

  return (
    <Card title={t('general')}>
      <form noValidate onSubmit={submit}>
        <div className="settings-logo">
          <FarmLogo name={form.farmName} size={72} />
        </div>
        <Field label={t('farmName')}>
          <input name="farmName" value={form.farmName} required maxLength={40} onChange={(e) => set('farmName', e.target.value)} />
        </Field>
        {numberFields.map(({ field, label }) => (
          <Field key={field} label={t(label)}>
            <WholeInput
              name={field}
              required
              value={form[field]}
              onChange={(e) => set(field, e.target.value)}
            />
          </Field>
        ))}
        <Toggle
          label={t('language')}
          value={form.lang}
          options={[
            { value: 'ar', text: langNames.ar },
            { value: 'fr', text: langNames.fr },
          ]}
          onChange={(value) => set('lang', value)}
        />
        <Toggle
          label={t('appearance')}
          value={form.theme}
          options={[
            { value: 'light', text: '☀️ ' + t('light') },
            { value: 'dark', text: '🌙 ' + t('dark') },
          ]}
          onChange={(value) => set('theme', value)}
        />
        <FormActions disabled={busy} />
      </form>
    </Card>
  );
}
