import { describe, expect, it } from 'vitest';
import { homeState, MAX_BACK, navReducer, type NavState, type Route } from './navigation';

const go = (state: NavState, route: Route, y = 0) => navReducer(state, { type: 'go', route, y });
const back = (state: NavState) => navReducer(state, { type: 'back' });

describe('navigation', () => {
  it('goes and comes back with the scroll position of the left route', () => {
    let s = go(homeState, { p: 'animals' }, 120);
    s = go(s, { p: 'animal', id: 7 }, 340);
    expect(s.stack).toEqual([
      { p: 'dashboard', y: 120 },
      { p: 'animals', y: 340 },
    ]);
    s = back(s);
    expect(s.route).toEqual({ p: 'animals' });
    expect(s.stack).toEqual([{ p: 'dashboard', y: 120 }]);
  });

  it.each([
    ['the same page', { p: 'animals' } as Route, { p: 'animals' } as Route, 0],
    ['the same page and id', { p: 'animal', id: 3 } as Route, { p: 'animal', id: 3 } as Route, 0],
    ['another animal', { p: 'animal', id: 3 } as Route, { p: 'animal', id: 4 } as Route, 1],
    ['the list from a lesson', { p: 'training', id: 2 } as Route, { p: 'training' } as Route, 1],
  ])('pushes for %s only when the route differs', (_, from, to, pushed) => {
    const start = go(homeState, from);
    const after = go(start, to);
    expect(after.stack.length - start.stack.length).toBe(pushed);
    if (!pushed) expect(after).toBe(start);
  });

  it('keeps 50 entries: fifty backs reach the route current before the second navigation', () => {
    let s = homeState;
    for (let i = 1; i <= 51; i++) s = go(s, { p: 'animal', id: i });
    expect(s.stack).toHaveLength(MAX_BACK);
    for (let i = 0; i < MAX_BACK; i++) s = back(s);
    expect(s.route).toEqual({ p: 'animal', id: 1 });
    expect(s.stack).toHaveLength(0);
    expect(back(s)).toBe(s);
  });

  it('resets to the dashboard with an empty stack', () => {
    const s = go(go(homeState, { p: 'sales' }), { p: 'feed' });
    expect(navReducer(s, { type: 'reset' })).toEqual({ route: { p: 'dashboard' }, stack: [] });
  });
});
