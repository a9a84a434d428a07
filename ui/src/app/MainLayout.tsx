// The main layout: the sidebar and the content with the back button and
// the page of the current route, the ad banner and the external-folder reminder.
import { AdBanner } from '../sync/AdBanner';
import { ExternalFolderReminder } from '../backup/ExternalFolderReminder';
import { useApp } from '../shared/AppContext';
import { useI18n } from '../shared/i18n/I18nContext';
import type { Route } from '../shared/navigation';
import { PageErrorBoundary } from '../shared/widgets/PageErrorBoundary';
import { ToastSlot } from '../shared/widgets/ToastSlot';
import { pages } from './pages';
import { Sidebar } from './Sidebar';

export function MainLayout({ route }: { route: Route }) {
  const { back, canBack, go, toast } = useApp();
  const { lang, t } = useI18n();
  const Page = route.p === 'animal' && route.id === undefined ? undefined : pages[route.p];
  // A page is built anew for each record, so no typed value outlives the
  // animal or lesson it was typed for.
  const pageKey = `${route.p}-${route.id ?? ''}`;

  return (
    <div className="layout">
      <Sidebar route={route} />
      <main className="content">
        {canBack ? (
          <div className="back-bar">
            <button type="button" className="back-btn" title="Alt + ←" onClick={back}>
              {(lang === 'ar' ? '→' : '←') + ' ' + t('back')}
            </button>
          </div>
        ) : null}
        <AdBanner key={lang} lang={lang} />
        <ToastSlot page />
        {Page ? (
          <PageErrorBoundary
            key={pageKey}
            texts={{ message: t('pageError'), back: t('back'), home: t('dashboard') }}
            onBack={canBack ? back : undefined}
            onHome={() => go('dashboard')}
          >
            <Page id={route.id} />
          </PageErrorBoundary>
        ) : null}
      </main>
      <ExternalFolderReminder lang={lang} toast={toast} />
    </div>
  );
}
