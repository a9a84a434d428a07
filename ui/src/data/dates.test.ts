// Runs under every test zone: Paris moves its clocks on 2025-03-30 and
// 2025-10-26, Casablanca around Ramadan (2025-02-23 and 2025-04-06).
import { describe, expect, it } from 'vitest';
import { addDays, addMonths, ageInMonths, dateText, daysBetween, monthEnd, parseDate } from './dates';

describe('parseDate and dateText', () => {
  it.each<[string, string]>([
    ['2025-01-15', '2025-01-15'],
    ['2024-02-29', '2024-02-29'],
    ['2024-02-30', '2024-03-01'],
    ['2025-12-32', '2026-01-01'],
    ['2025-13-01', '2026-01-01'],
    ['2025-03-30', '2025-03-30'],
    ['2025-02-23', '2025-02-23'],
    ['2025-01-15 10:20:30', '2025-01-15'],
    ['0099-05-06', '0099-05-06'],
    ['0001-01-01', '0001-01-01'],
    ['0096-02-29', '0096-02-29'],
  ])('%s reads as the local day %s', (text, expected) => {
    const date = parseDate(text);
    expect(dateText(date)).toBe(expected);
    expect([date.getHours(), date.getMinutes()]).toEqual([0, 0]);
  });

  it('keeps years below 100 as they are', () => {
    expect(parseDate('0050-07-01').getFullYear()).toBe(50);
    expect(dateText(new Date(2025, 6, 1, 23, 59))).toBe('2025-07-01');
  });
});

describe('addDays', () => {
  it.each<[string, number, string]>([
    ['2024-12-31', 1, '2025-01-01'],
    ['2024-02-28', 1, '2024-02-29'],
    ['2025-03-29', 2, '2025-03-31'],
    ['2025-10-25', 2, '2025-10-27'],
    ['2025-02-22', 2, '2025-02-24'],
    ['2025-04-05', 2, '2025-04-07'],
    ['2025-03-31', -2, '2025-03-29'],
    ['2024-01-01', 366, '2025-01-01'],
    ['0050-03-01', -1, '0050-02-28'],
    ['0100-02-28', 1, '0100-03-01'],
  ])('%s plus %i days is %s', (text, n, expected) => {
    expect(addDays(text, n)).toBe(expected);
  });
});

describe('addMonths', () => {
  it.each<[string, number, string]>([
    ['2024-01-31', 1, '2024-02-29'],
    ['2024-01-31', 13, '2025-02-28'],
    ['2024-01-31', -1, '2023-12-31'],
    ['2023-01-31', 1, '2023-02-28'],
    ['2024-03-31', -1, '2024-02-29'],
    ['2024-02-29', 12, '2025-02-28'],
    ['2025-03-30', 1, '2025-04-30'],
    ['2025-01-15', -25, '2022-12-15'],
    ['0099-12-15', 1, '0100-01-15'],
  ])('%s plus %i months is %s', (text, n, expected) => {
    expect(addMonths(text, n)).toBe(expected);
  });
});

describe('daysBetween', () => {
  it.each<[string, string, number]>([
    ['2025-03-29', '2025-03-31', 2],
    ['2025-03-31', '2025-03-29', -2],
    ['2025-10-25', '2025-10-27', 2],
    ['2025-02-22', '2025-02-24', 2],
    ['2025-04-05', '2025-04-07', 2],
    ['2024-01-01', '2025-01-01', 366],
    ['2025-01-15', '2025-01-15', 0],
    ['0096-02-28', '0096-03-01', 2],
    ['0099-01-01', '0100-01-01', 365],
  ])('from %s to %s is %i', (a, b, expected) => {
    expect(daysBetween(a, b)).toBe(expected);
  });
});

describe('ageInMonths', () => {
  it.each<[string | null, string, number | null]>([
    ['2024-01-31', '2024-02-29', 0],
    ['2024-01-31', '2024-03-31', 2],
    ['2024-01-15', '2025-01-15', 12],
    ['2024-01-16', '2025-01-15', 11],
    ['2026-01-01', '2025-01-01', 0],
    [null, '2025-01-01', null],
    ['', '2025-01-01', null],
    ['0090-06-01', '0100-06-01', 120],
  ])('born %s, at %s: %s', (birth, day, expected) => {
    expect(ageInMonths(birth, day)).toBe(expected);
  });
});

describe('monthEnd', () => {
  it.each<[string, string]>([
    ['2024-02', '2024-02-29'],
    ['2025-02', '2025-02-28'],
    ['2025-12', '2025-12-31'],
    ['2025-03', '2025-03-31'],
    ['2025-02-10', '2025-02-28'],
    ['0096-02', '0096-02-29'],
  ])('of %s is %s', (month, expected) => {
    expect(monthEnd(month)).toBe(expected);
  });
});
