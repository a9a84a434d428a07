// The active language and its text function, provided by the application shell.
import { createContext, useContext } from 'react';
import type { Lang } from './messages';
import { plainArabic, type T } from './translator';

export interface I18n {
  lang: Lang;
  t: T;
}

export const I18nContext = createContext<I18n>({ lang: 'ar', t: plainArabic });

export function useI18n(): I18n {
  return useContext(I18nContext);
}
