// The first-run form: language, farm name and target of ewes, saved
// together with setupDone. Its texts follow the language chosen in it.
import { useState, type FormEvent } from 'react';
import { useApp } from '../shared/AppContext';
import { brandName, defaultFarmName } from '../shared/i18n/brand';
import { langNames, toLang, type Lang } from '../shared/i18n/messages';
import { translator } from '../shared/i18n/translator';
import { useRun } from '../shared/useRun';
import { Field } from '../shared/widgets/Field';
import { FarmLogo } from '../shared/widgets/FarmLogo';

/** The target as saved: 1000 when 0 or not a number, never below 1. */
export function setupTarget(typed: string): number {
  const n = typed.trim() === '' ? 0 : Number(typed);
  if (!Number.isFinite(n) || n === 0) return 1000;
  return Math.max(1, Math.floor(n));
}

export function SetupForm() {
  const { repo, settings, reloadSettings, switchFarm } = useApp();
  const { run, busy } = useRun();
  const [lang, setLang] = useState<Lang>(() => toLang(settings.lang));
  const [name, setName] = useState(() => settings.farmName || defaultFarmName);
  const [target, setTarget] = useState(() => String(settings.targetEwes > 0 ? settings.targetEwes : 1000));
  const t = translator(lang);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void run(async () => {
      await repo.saveSettings({
        lang,
        farmName: name.trim() || brandName,
        targetEwes: setupTarget(target),
        setupDone: true,
      });
      await reloadSettings();
    }, null);
  };

  return (
    <div className="setup" dir={lang === 'ar' ? 'rtl' : 'ltr'} lang={lang}>
      <form className="card setup-card" onSubmit={submit}>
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
          <input value={name} required autoFocus maxLength={40} onChange={(event) => setName(event.target.value)} />
        </Field>
        <Field label={t('targetEwes')}>
          <input
            type="number"
            min={1}
            step={1}
            required
            value={target}
            onChange={(event) => setTarget(event.target.value)}
          />
        </Field>
        <p className="muted">{t('setupHint')}</p>
        <button type="submit" className="btn primary block" disabled={busy}>
          {t('start')}
        </button>
        <button type="button" className="btn block" onClick={() => void switchFarm()}>
          {'🏡 ' + t('switchFarm')}
        </button>
      </form>
    </div>
  );
}
