// The page shown for each route; a route without a page shows nothing.
//
// Where pages live: one folder app/pages/<name>/ per page (for example
// app/pages/dashboard/DashboardPage.tsx) with the parts only that page uses,
// each registered in the map below. A page imports shared/, events/ (the event
// dialogs the dashboard reuses), data/, host/ and a feature's widgets (the
// settings page shows the backup card); never another page, this file or the
// shell. Only this file imports a page. ui/src/imports.test.ts checks it.
import type { ComponentType } from 'react';
import type { PageKey, PageProps } from '../shared/navigation';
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

export type { PageProps } from '../shared/navigation';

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
