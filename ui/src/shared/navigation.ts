// Routes, the sidebar menu and the back stack.

export type PageKey =
  | 'dashboard'
  | 'overview'
  | 'animals'
  | 'zones'
  | 'buy'
  | 'treatments'
  | 'births'
  | 'ewes'
  | 'sales'
  | 'expenses'
  | 'feed'
  | 'training'
  | 'sync'
  | 'settings'
  | 'animal';

/** What the shell hands every page. */
export interface PageProps {
  /** The record id of the route (the animal card, a lesson). */
  id?: number;
}

export interface Route {
  p: PageKey;
  id?: number;
}

export interface NavItem {
  page: Exclude<PageKey, 'animal'>;
  icon: string;
  key: string;
}

export const navItems: readonly NavItem[] = [
  { page: 'dashboard', icon: '📊', key: 'dashboard' },
  { page: 'overview', icon: '🔭', key: 'overviewNav' },
  { page: 'animals', icon: '🐑', key: 'animals' },
  { page: 'zones', icon: '🏡', key: 'zones' },
  { page: 'buy', icon: '🛒', key: 'buy' },
  { page: 'treatments', icon: '💉', key: 'treatments' },
  { page: 'births', icon: '🍼', key: 'births' },
  { page: 'ewes', icon: '🏆', key: 'ewePerf' },
  { page: 'sales', icon: '💵', key: 'sales' },
  { page: 'expenses', icon: '💰', key: 'expenses' },
  { page: 'feed', icon: '🌾', key: 'feed' },
  { page: 'training', icon: '🎓', key: 'training' },
  { page: 'sync', icon: '🔄', key: 'syncNav' },
  { page: 'settings', icon: '⚙️', key: 'settings' },
];

export const MAX_BACK = 50;

export interface BackEntry extends Route {
  /** The vertical scroll position the route had when it was left. */
  y: number;
}

export interface NavState {
  route: Route;
  stack: readonly BackEntry[];
}

export type NavAction =
  | { type: 'go'; route: Route; y: number }
  | { type: 'back' }
  | { type: 'reset' };

export const homeState: NavState = { route: { p: 'dashboard' }, stack: [] };

export function sameRoute(a: Route, b: Route): boolean {
  return a.p === b.p && (a.id ?? null) === (b.id ?? null);
}

/**
 * `go` pushes the current route (with its scroll position) unless the target
 * is the same route, keeping at most 50 entries; `back` pops the newest one.
 */
export function navReducer(state: NavState, action: NavAction): NavState {
  switch (action.type) {
    case 'go': {
      if (sameRoute(state.route, action.route)) return state;
      const stack = [...state.stack, { ...state.route, y: action.y }].slice(-MAX_BACK);
      return { route: action.route, stack };
    }
    case 'back': {
      const top = state.stack[state.stack.length - 1];
      if (!top) return state;
      const route: Route = top.id === undefined ? { p: top.p } : { p: top.p, id: top.id };
      return { route, stack: state.stack.slice(0, -1) };
    }
    case 'reset':
      return homeState;
  }
}
