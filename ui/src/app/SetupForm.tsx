// The first-run form: language, farm name and target of ewes, saved
// together with setupDone. Its texts follow the language chosen in it.
import { useState, type FormEvent } from 'react';
import { settingBounds } from '../data/rules';
import { useApp } from '../shared/AppContext';
import { FieldRefusal, fieldReader } from '../shared/formFields';
import { brandName, defaultFarmName } from '../shared/i18n/brand';
import { errorWords } from '../shared/i18n/errorText';
import { useI18n } from '../shared/i18n/I18nContext';
import { langNames, toLang, type Lang } from '../shared/i18n/messages';
import { translator } from '../shared/i18n/translator';
import { useRun } from '../shared/useRun';
import { Field } from '../shared/widgets/Field';
import { FarmLogo } from '../shared/widgets/FarmLogo';
import { ToastSlot } from '../shared/widgets/ToastSlot';
import { WholeInput } from '../shared/widgets/NumberInputs';

export function SetupForm() {
  const { repo, settings, reloadSettings, switchFarm } = useApp();
  const { t: savedT } = useI18n();
  const [lang, setLang] = useState<Lang>(() => toLang(settings.lang));
  const [name, setName] = useState(() => settings.farmName || defaultFarmName);
  const [target, setTarget] = useState(() => String(settings.targetEwes > 0 ? settings.targetEwes : 1000));
  const t = translator(lang);
  // A field the form refuses is worded whole in the form's language, as its labels are;
  // a failed save speaks the farm's saved language, as every toast does until the submit.
  const { run, busy } = useRun({ word: (error) => errorWords(error, error instanceof FieldRefusal ? t : savedT) });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    // Read as the settings page reads the same fields, with the form's own words.
    const read = fieldReader(event.currentTarget);
    void run(async () => {
      await repo.saveSettings({
        lang,
        // An emptied field is refused as the settings page refuses it; a name of blanks is the brand's.
        farmName: read.text(name === '' ? '' : name.trim() || brandName, { name: 'farmName', label: t('farmName'), required: true }),
        targetEwes: read.whole(target, { name: 'targetEwes', label: t('targetEwes'), required: true, ...settingBounds.targetEwes })!,
        setupDone: true,
      });
      await reloadSettings();
    }, null);
  };

  return (
    <div className="setup" dir={lang === 'ar' ? 'rtl' : 'ltr'} lang={lang}>
      <form className="card setup-card" noValidate onSubmit={submit}>
        <div className="setup-logo">
          <FarmLogo name={name.trim() || brandName} size={96} />
        </div>
        <h2>{t('welcome')}</h2>
        {/* Not a label: a label would lend its text to the first button. */}
        <div className="field">
          <span className="field-label" id="setup-lang">
            {t('language')}
          </span>
          <div className="seg" role="group" aria-labelledby="setup-lang">
            {(['ar', 'fr'] as const).map((code) => (
              <button
                key={code}
                type="button"
                className={lang === code ? 'on' : ''}
                aria-pressed={lang === code}
                onClick={() => setLang(code)}
              >
                {langNames[code]}
              </button>
            ))}
          </div>
        </div>
        <Field label={t('farmName')}>
          <input name="farmName" value={name} autoFocus maxLength={40} onChange={(event) => setName(event.target.value)} />
        </Field>
        <Field label={t('targetEwes')}>
          <WholeInput name="targetEwes" required value={target} onChange={(event) => setTarget(event.target.value)} />
        </Field>
        <p className="muted">{t('setupHint')}</p>
        <button type="submit" className="btn primary block" disabled={busy}>
          {t('start')}
        </button>
        <button type="button" className="btn block" onClick={() => void switchFarm()}>
          {'🏡 ' + t('switchFarm')}
        </button>
        <ToastSlot />
      </form>
    </div>
  );
}
