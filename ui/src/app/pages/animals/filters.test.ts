import { describe, expect, it } from 'vitest';
import { choiceOf, zoneFilterOf } from './filters';

const zones = [{ id: 3 }, { id: 8 }];

describe('a stored animals filter read against the farm as it is now', () => {
  it.each([
    ['all', zones, 'all'],
    ['none', zones, 'none'],
    [8, zones, 8],
    ['3', zones, 3],
    // A zone deleted since the filter was chosen, or no zones left at all.
    [5, zones, 'all'],
    ['none', [], 'all'],
    [8, [], 'all'],
    [null, zones, 'all'],
  ])('%j with zones %j reads as %j', (stored, list, expected) => {
    expect(zoneFilterOf(stored, list)).toBe(expected);
  });

  it.each([
    ['sold', 'sold'],
    ['all', 'all'],
    ['lost', 'active'],
    [undefined, 'active'],
  ])('status %j reads as %j', (stored, expected) => {
    expect(choiceOf(stored, ['active', 'sold', 'dead', 'culled'], 'active')).toBe(expected);
  });
});
