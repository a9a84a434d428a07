// The page shown for each route. Pages register here as they are built;
// a route without a page shows nothing.
import type { ComponentType } from 'react';
import type { PageKey } from './navigation';

export interface PageProps {
  /** The record id of the route (the animal card, a lesson). */
  id?: number;
}

export const pages: Partial<Record<PageKey, ComponentType<PageProps>>> = {};

// Settings and training.
import { SettingsPage } from './pages/settings/SettingsPage';
pages.settings = SettingsPage;
import { TrainingPage } from './pages/lessons/TrainingPage';
pages.training = TrainingPage;
