// Renders a piece of the interface as the shell provides it: in French (or the language given), over
// a test farm's repository, with the farm's default settings; and a fresh farm per test.
import { cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, vi, type Mock } from 'vitest';
import type { ReactNode } from 'react';
import { settingsDefaults } from '../data/rules';
import { AppContext, type AppContextValue } from '../shared/AppContext';
import { I18nContext } from '../shared/i18n/I18nContext';
import type { Lang } from '../shared/i18n/messages';
import { translator } from '../shared/i18n/translator';
import { testFarm, type TestFarm } from './farm';

export function renderInFarm(node: ReactNode, farm: TestFarm, toast: AppContextValue['toast'] = () => {}, lang: Lang = 'fr') {
  const app = {
    farmId: 1,
    repo: farm.repo,
    settings: settingsDefaults,
    toast,
    version: 0,
    changed: () => {},
    reloadSettings: async () => {},
    go: () => {},
    back: () => {},
    canBack: false,
    switchFarm: async () => {},
  } satisfies AppContextValue;
  return render(
    <AppContext.Provider value={app}>
      <I18nContext.Provider value={{ lang, t: translator(lang) }}>{node}</I18nContext.Provider>
    </AppContext.Provider>,
  );
}

/** A fresh test farm and a toast spy for each test of the file; the rendering is cleaned up after each. */
export function farmPerTest(): { farm: TestFarm; toast: Mock<AppContextValue['toast']> } {
  const state = {} as { farm: TestFarm; toast: Mock<AppContextValue['toast']> };
  beforeEach(async () => {
    state.farm = await testFarm();
    state.toast = vi.fn<AppContextValue['toast']>();
  });
  afterEach(cleanup);
  return state;
}
