// The sidebar: brand block, tag search, menu, switch-farm button, and the
// theme and language buttons.
import { useState, type FormEvent } from 'react';
import { hasArabicScript } from '../shared/i18n/script';
import { useApp } from '../shared/AppContext';
import { useRun } from '../shared/useRun';
import { useFarmHeld } from '../shared/farmHold';
import { brandName } from '../shared/i18n/brand';
import { useI18n } from '../shared/i18n/I18nContext';
import { langNames, otherLang } from '../shared/i18n/messages';
import { navItems, type Route } from '../shared/navigation';
import { setViewState } from '../shared/viewState';
import { FarmLogo } from '../shared/widgets/FarmLogo';
import { ToastSlot } from '../shared/widgets/ToastSlot';

export function Sidebar({ route }: { route: Route }) {
  const { repo, settings, go, toast, reloadSettings, switchFarm } = useApp();
  const { lang, t } = useI18n();
  const [tag, setTag] = useState('');
  // A search that cannot read the farm says so, as a failed action does.
  const { fail: searchFailed } = useRun();
  const farmName = settings.farmName || brandName;
  const activePage = route.p === 'animal' ? 'animals' : route.p;
  // No switching while a change bound to this farm runs.
  const held = useFarmHeld();

  const search = async (event: FormEvent) => {
    event.preventDefault();
    const text = tag.trim();
    if (!text) return;
    const hits = await repo.findByTag(text);
    const [first] = hits;
    if (hits.length === 1 && first) {
      setTag('');
      go('animal', first.id);
    } else if (hits.length > 1) {
      setTag('');
      setViewState('animals.search', text);
      setViewState('animals.status', 'all');
      setViewState('animals.cat', 'all');
      setViewState('animals.zone', 'all');
      go('animals');
    } else {
      toast(t('tagNotFound'), 'err');
    }
  };

  // A theme or language change says nothing when it works (the window shows it), and says why when it fails.
  const { run } = useRun({ changes: false });
  const save = (changes: { theme?: string; lang?: string }) =>
    run(async () => {
      await repo.saveSettings(changes);
      await reloadSettings();
    }, null);

  return (
    <aside className="sidebar">
      <div className="brand">
        <FarmLogo name={farmName} />
        <div>
          <div className={hasArabicScript(farmName) ? 'brand-name cursive' : 'brand-name'} title={farmName} dir="auto">
            {farmName}
          </div>
          <div className="brand-sub">
            {t('appName')} · {settings.targetEwes} 🐑
          </div>
        </div>
      </div>
      <form className="tag-form" role="search" onSubmit={(event) => void search(event).catch(searchFailed)}>
        <input
          className="tag-search"
          name="tag"
          autoComplete="off"
          aria-label={t('tagSearch')}
          placeholder={'🔍 ' + t('tagSearch')}
          value={tag}
          onChange={(event) => setTag(event.target.value)}
        />
        <ToastSlot />
      </form>
      <nav className="nav">
        {navItems.map((item) => (
          <button
            key={item.page}
            type="button"
            className={item.page === activePage ? 'nav-item active' : 'nav-item'}
            aria-current={item.page === activePage ? 'page' : undefined}
            onClick={() => go(item.page)}
          >
            <span className="nav-icon">{item.icon}</span>
            {t(item.key)}
          </button>
        ))}
      </nav>
      <div className="switch-farm">
        <button type="button" className="btn ghost small" disabled={held} onClick={() => void switchFarm()}>
          {'🏡 ' + t('switchFarm')}
        </button>
      </div>
      <div className="sidebar-foot">
        <button
          type="button"
          className="btn ghost small"
          onClick={() => save({ theme: settings.theme === 'dark' ? 'light' : 'dark' })}
        >
          {settings.theme === 'dark' ? '☀️ ' + t('light') : '🌙 ' + t('dark')}
        </button>
        <button type="button" className="btn ghost small" onClick={() => save({ lang: otherLang(lang) })}>
          {langNames[otherLang(lang)]}
        </button>
      </div>
    </aside>
  );
}
