// A Yes/No question in a native message box, its buttons in the page's
// language and mirrored in Arabic.
import { ask } from '../host/dialog';
import { brandName } from './i18n/brand';
import { pageLang } from './i18n/pageLang';
import { translator } from './i18n/translator';

export function confirmDialog(question: string): Promise<boolean> {
  const lang = pageLang();
  const t = translator(lang);
  return ask(question, {
    title: brandName,
    kind: 'warning',
    localized: { labels: [t('yes'), t('no')], rtl: lang === 'ar' },
  });
}
