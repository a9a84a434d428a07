// The root of the front end. It owns what outlives a page (the open farm's
// repository and settings, the pre-farm language, the route and its back
// stack, the toasts and the data version) and passes the user through three
// gates: the farm picker while no farm is open, the setup form while
// setupDone is false, then the main layout.
import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from 'react';
import type { FarmDb } from '../data/farmDb';
import { migrate } from '../data/migrate';
import { FarmRepository } from '../data';
import type { FarmSettings } from '../data/rules';
import { FarmPicker } from '../farms/FarmPicker';
import { farmRegistry } from '../farms/farmRegistry';
import { tellWebViewLang } from '../host/webViewLang';
import { syncFiles } from '../sync/syncFiles';
import { AppContext, type AppContextValue } from '../shared/AppContext';
import { farmHeld, holdingFarm } from '../shared/farmHold';
import { brandName } from '../shared/i18n/brand';
import { I18nContext } from '../shared/i18n/I18nContext';
import { toLang, type Lang } from '../shared/i18n/messages';
import { translator } from '../shared/i18n/translator';
import { MainLayout } from './MainLayout';
import { homeState, navReducer, type PageKey } from '../shared/navigation';
import { SetupForm } from './SetupForm';
import { useToasts } from '../shared/toasts';
import { useBackKeys } from '../shared/useBackKeys';
import { useFieldMessages } from '../shared/useFieldMessages';
import { clearViewState } from '../shared/viewState';
import { Toasts } from '../shared/widgets/Toasts';

const LANG_KEY = 'farm.lang';
const RESTORE_DELAYS = [50, 250, 600];

function readStoredLang(): Lang {
  try {
    return toLang(localStorage.getItem(LANG_KEY));
  } catch {
    return 'ar';
  }
}

function storeLang(lang: Lang): void {
  try {
    localStorage.setItem(LANG_KEY, lang);
  } catch {
    // The next start falls back to Arabic.
  }
}

/** The services the shell uses; tests pass fakes. */
export interface ShellServices {
  registry: Pick<typeof farmRegistry, 'open' | 'close'>;
  migrate: (db: FarmDb) => Promise<unknown>;
  makeRepository: (db: FarmDb) => FarmRepository;
  importFile: typeof syncFiles.importFile;
}

const defaultServices: ShellServices = {
  registry: farmRegistry,
  migrate,
  makeRepository: (db) => new FarmRepository(db),
  importFile: (path, force, name, expectFarm) => syncFiles.importFile(path, force, name, expectFarm),
};

export function AppShell({ services = defaultServices }: { services?: ShellServices }) {
  const [repo, setRepo] = useState<FarmRepository | null>(null);
  const [farmId, setFarmId] = useState(0);
  const [settings, setSettings] = useState<FarmSettings | null>(null);
  const [version, setVersion] = useState(0);
  const [nav, dispatch] = useReducer(navReducer, homeState);
  const [preLang, setPreLang] = useState<Lang>(readStoredLang);
  const navRef = useRef(nav);
  navRef.current = nav;

  const open = repo !== null && settings !== null;
  const lang: Lang = open ? toLang(settings.lang) : preLang;
  const { toasts, toast, dismiss, settled } = useToasts(lang);
  const t = useMemo(() => translator(lang), [lang]);

  // The farm's language becomes the picker's, now and at the next start.
  useEffect(() => {
    if (!settings?.lang) return;
    const farmLang = toLang(settings.lang);
    storeLang(farmLang);
    setPreLang(farmLang);
  }, [settings?.lang]);

  useEffect(() => {
    const root = document.documentElement;
    root.lang = lang;
    root.dir = lang === 'ar' ? 'rtl' : 'ltr';
    tellWebViewLang(lang);
    root.dataset.theme = open && settings.theme ? settings.theme : 'light';
    document.title = `${(open && settings.farmName) || brandName} — Farm`;
  }, [lang, open, settings?.theme, settings?.farmName]);

  const setPickerLang = useCallback((next: Lang) => {
    setPreLang(next);
    storeLang(next);
  }, []);

  const openFarm = useCallback(
    async (id: number, newName?: string, syncPath?: string) => {
      const db = await services.registry.open(id);
      await services.migrate(db);
      const repository = services.makeRepository(db);
      if (newName !== undefined) await repository.saveSettings({ farmName: newName, lang: preLang });
      if (syncPath !== undefined) {
        try {
          await holdingFarm(() => services.importFile(syncPath, false, newName ?? '', id));
        } catch (error) {
          await services.registry.close().catch(() => undefined);
          // The farm picker words it.
          throw error;
        }
      }
      clearViewState();
      dispatch({ type: 'reset' });
      const loaded = await repository.getSettings();
      setSettings(loaded);
      setFarmId(id);
      setRepo(repository);
    },
    [services, preLang],
  );

  const switchFarm = useCallback(async () => {
    // A change bound to this farm is running (a site sync, an import, a restore): the farm stays.
    if (farmHeld()) return;
    await services.registry.close().catch(() => undefined);
    setRepo(null);
    setSettings(null);
  }, [services]);

  const go = useCallback((page: PageKey, id?: number) => {
    const route = id === undefined ? { p: page } : { p: page, id };
    const before = navRef.current;
    dispatch({ type: 'go', route, y: window.scrollY });
    if (navReducer(before, { type: 'go', route, y: 0 }) !== before) window.scrollTo(0, 0);
  }, []);

  const back = useCallback(() => {
    const top = navRef.current.stack[navRef.current.stack.length - 1];
    if (!top) return;
    dispatch({ type: 'back' });
    // The page may still be loading its data: restore the position a few times.
    for (const delay of RESTORE_DELAYS) setTimeout(() => window.scrollTo(0, top.y), delay);
  }, []);

  useBackKeys(back);
  useFieldMessages();

  const reloadSettings = useCallback(async () => {
    if (!repo) return;
    setSettings(await repo.getSettings());
  }, [repo]);

  const changed = useCallback(() => setVersion((v) => v + 1), []);

  const context = useMemo<AppContextValue | null>(
    () =>
      repo && settings
        ? {
            farmId,
            repo,
            settings,
            toast,
            settled,
            version,
            reloadSettings,
            changed,
            go,
            back,
            canBack: nav.stack.length > 0,
            switchFarm,
          }
        : null,
    [farmId, repo, settings, toast, settled, version, reloadSettings, changed, go, back, nav.stack.length, switchFarm],
  );

  if (!context) {
    return (
      <>
        <FarmPicker lang={preLang} setLang={setPickerLang} onOpen={openFarm} sync={syncFiles} />
        <Toasts items={toasts} onDismiss={dismiss} />
      </>
    );
  }

  return (
    <I18nContext.Provider value={{ lang, t }}>
      <AppContext.Provider value={context}>
        {context.settings.setupDone ? <MainLayout route={nav.route} /> : <SetupForm />}
        <Toasts items={toasts} onDismiss={dismiss} />
      </AppContext.Provider>
    </I18nContext.Provider>
  );
}
