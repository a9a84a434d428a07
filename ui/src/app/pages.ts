// The page shown for each route; a route without a page shows nothing.
//
// Where pages live: one page per file, app/pages/<PageName>.tsx (for example
// app/pages/DashboardPage.tsx), or one folder app/pages/<PageName>/ holding
// <PageName>.tsx and the parts only that page uses. A feature's own page stays
// in its feature folder (sync/SyncPage.tsx). Each is registered in the map
// below. A page imports the shared widgets and hooks of app/, app/i18n, data,
// host, and a feature's widgets (the settings page shows the backup card);
// never another page, this file, or the shell. ui/src/imports.test.ts checks it.
import type { ComponentType } from 'react';
import type { PageKey, PageProps } from './navigation';
import { AnimalCard } from './pages/animals/AnimalCard';
import { AnimalsPage } from './pages/animals/AnimalsPage';
import { BirthsPage } from './pages/births/BirthsPage';
import { BuyPage } from './pages/buy/BuyPage';
import { TrainingPage } from './pages/lessons/TrainingPage';
import { EwePerformancePage } from './pages/ranking/EwePerformancePage';
import { SalesPage } from './pages/sales/SalesPage';
import { SettingsPage } from './pages/settings/SettingsPage';
import { SyncPage } from './pages/sync/SyncPage';
import { TreatmentsPage } from './pages/treatments/TreatmentsPage';
import { ZonesPage } from './pages/zones/ZonesPage';
import { DashboardPage } from './pages/dashboard/DashboardPage';
import { ExpensesPage } from './pages/expenses/ExpensesPage';
import { FeedPage } from './pages/feed/FeedPage';
import { OverviewPage } from './pages/overview/OverviewPage';

export type { PageProps } from './navigation';

export const pages: Partial<Record<PageKey, ComponentType<PageProps>>> = {
  animals: AnimalsPage,
  buy: BuyPage,
  zones: ZonesPage,
  ewes: EwePerformancePage,
  treatments: TreatmentsPage,
  births: BirthsPage,
  sales: SalesPage,
  animal: AnimalCard,
  sync: SyncPage,
  settings: SettingsPage,
  training: TrainingPage,
  dashboard: DashboardPage,
  overview: OverviewPage,
  expenses: ExpensesPage,
  feed: FeedPage,
};
