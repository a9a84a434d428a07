import { describe, expect, it } from 'vitest';

// Guards the test set-up itself: the date tests mean little under UTC.
describe('test time zone', () => {
  it('applies the zone its project names to local dates', () => {
    const zone = process.env.TZ;
    expect(Intl.DateTimeFormat().resolvedOptions().timeZone).toBe(zone);
    const julyOffset = { 'Europe/Paris': -120, 'Africa/Casablanca': -60 }[zone ?? ''];
    expect(new Date(2025, 6, 1).getTimezoneOffset()).toBe(julyOffset);
  });
});
