import { describe, expect, it } from 'vitest';
import { DomainError } from './domainError';
import { cleanText, oneDecimal, roundHalfUp } from './input';
import { animalCategory, breedList, capitalSql, isCapital, type CategoryInput } from './rules';

describe('animalCategory at 2025-01-15 with adults from 12 months', () => {
  const day = '2025-01-15';
  it.each<[string, CategoryInput, string]>([
    ['a female without birth date', { sex: 'F' }, 'ewe'],
    ['a female of exactly 12 months', { sex: 'F', birth_date: '2024-01-15' }, 'ewe'],
    ['a female of 11 months', { sex: 'F', birth_date: '2024-01-16' }, 'lamb_f'],
    ['a female of 5 months that has lambed', { sex: 'F', birth_date: '2024-08-01', first_lambing: '2025-01-10' }, 'ewe'],
    ['a female of 5 months lambing on the day', { sex: 'F', birth_date: '2024-08-01', first_lambing: day }, 'ewe'],
    ['a female of 5 months whose lambing is after the day', { sex: 'F', birth_date: '2024-08-01', first_lambing: '2025-01-16' }, 'lamb_f'],
    ['a male of 11 months', { sex: 'M', birth_date: '2024-02-01', is_breeder: 1 }, 'lamb_m'],
    ['a male of 12 months', { sex: 'M', birth_date: '2024-01-01', is_breeder: 0 }, 'hawli'],
    ['a breeding male of 12 months', { sex: 'M', birth_date: '2024-01-01', is_breeder: 1 }, 'ram'],
    ['a male without birth date', { sex: 'M' }, 'hawli'],
  ])('%s', (_name, animal, expected) => {
    expect(animalCategory(animal, 12, day)).toBe(expected);
  });

  it('follows the adult age setting', () => {
    expect(animalCategory({ sex: 'F', birth_date: '2024-07-15' }, 6, day)).toBe('ewe');
    expect(animalCategory({ sex: 'F', birth_date: '2024-07-15' }, 7, day)).toBe('lamb_f');
  });
});

describe('roundHalfUp and oneDecimal', () => {
  it.each<[number, number, number]>([
    [2.5, 0, 3],
    [-2.5, 0, -2],
    [2.4999, 0, 2],
    [0.145 * 100, 0, 15],
    [(2 / 3) * 100, 0, 67],
    [594 / 30.4, 0, 20],
    [411 / 30.4, 0, 14],
    [1.25, 1, 1.3],
    [0.145, 2, 0.15],
    [1.005, 2, 1.01],
    [100000.0049, 2, 100000],
    [100000.005, 2, 100000.01],
    [9999999.4999, 0, 9999999],
  ])('%d to %i places is %d', (value, places, expected) => {
    expect(roundHalfUp(value, places)).toBe(expected);
  });

  it.each<[number, string]>([
    [1.25, '1.3'],
    [29 / 20, '1.5'],
    [5 / 3, '1.7'],
    [1.24, '1.2'],
    [1, '1.0'],
    [0.05, '0.1'],
  ])('%d is written %s', (value, text) => {
    expect(oneDecimal(value)).toBe(text);
  });
});

describe('form input', () => {
  it.each<[string | null | undefined, string | null]>([
    ['  Sardi  ', 'Sardi'],
    ['\tD\'man\n', "D'man"],
    ['   ', null],
    ['', null],
    [null, null],
    [undefined, null],
  ])('cleanText(%j) is %j', (value, expected) => {
    expect(cleanText(value)).toBe(expected);
  });
});

describe('breeds and categories', () => {
  it('lists breeds trimmed, in order, without blank lines', () => {
    expect(breedList({ breeds: '  Sardi \n\n Timahdite\r\n   \nBeni Guil' })).toEqual(['Sardi', 'Timahdite', 'Beni Guil']);
    expect(breedList({ breeds: '' })).toEqual([]);
  });

  it.each<[string, boolean]>([
    ['animals', true],
    ['equipment', true],
    ['building', true],
    ['feed', false],
    ['unknown', false],
  ])('isCapital(%s) is %s', (category, expected) => {
    expect(isCapital(category)).toBe(expected);
  });

  it('writes the capital condition for SQL', () => {
    expect(capitalSql).toBe("category IN ('animals','equipment','building')");
  });
});

describe('DomainError', () => {
  it('carries its code as the message unless one is given', () => {
    const plain = new DomainError('not_found');
    expect(plain).toBeInstanceOf(Error);
    expect([plain.code, plain.message]).toEqual(['not_found', 'not_found']);
    expect(new DomainError('bad_qty', 'Quantité invalide').message).toBe('Quantité invalide');
  });
});
