// The page shown for each route. Pages register here as they are built;
// a route without a page shows nothing.
import type { ComponentType } from 'react';
import type { PageKey } from './navigation';
import { AnimalsPage } from './pages/animals/AnimalsPage';
import { BuyPage } from './pages/buy/BuyPage';
import { EwePerformancePage } from './pages/ranking/EwePerformancePage';
import { ZonesPage } from './pages/zones/ZonesPage';

export interface PageProps {
  /** The record id of the route (the animal card, a lesson). */
  id?: number;
}

export const pages: Partial<Record<PageKey, ComponentType<PageProps>>> = {
  animals: AnimalsPage,
  buy: BuyPage,
  zones: ZonesPage,
  ewes: EwePerformancePage,
};
