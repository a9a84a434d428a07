// Native open and save boxes with their buttons in the page's language.
import { open, save, type OpenOptions, type SaveOptions } from '../host/dialog';
import { pageLang } from './i18n/pageLang';
import { translator } from './i18n/translator';

function buttons(accept: 'openFile' | 'save'): { labels: string[]; rtl: boolean } {
  const lang = pageLang();
  const t = translator(lang);
  return { labels: [t(accept), t('cancel')], rtl: lang === 'ar' };
}

/** The chosen path (paths when `multiple`), or null when cancelled. */
export function openFile(options: OpenOptions = {}): Promise<string | string[] | null> {
  return open({ ...options, localized: buttons('openFile') });
}

/** The chosen path, or null when cancelled. */
export function saveFile(options: SaveOptions = {}): Promise<string | null> {
  return save({ ...options, localized: buttons('save') });
}
