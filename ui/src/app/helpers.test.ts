import { describe, expect, it } from 'vitest';
import { animalLabel } from '../shared/animalLabel';
import { safePhoto, scaledSize } from '../shared/photo';

describe('animalLabel', () => {
  it.each([
    [{ code: 'S-0012', ear_tag: '45', name: null }, 'S-0012 · #45'],
    [{ code: 'S-0012', ear_tag: '45', name: 'Zina' }, 'S-0012 · #45 · Zina'],
    [{ code: 'S-0001' }, 'S-0001'],
  ])('%o', (animal, text) => {
    expect(animalLabel(animal)).toBe(text);
  });
});

describe('photos', () => {
  it.each([
    [3000, 2000, 900, 600],
    [800, 600, 800, 600],
    [1000, 3000, 300, 900],
  ])('%i x %i is scaled to %i x %i', (w, h, sw, sh) => {
    expect(scaledSize(w, h)).toEqual({ width: sw, height: sh });
  });

  it.each([
    ['data:image/jpeg;base64,AAAA', true],
    ['data:image/png;base64,AAAA', true],
    ['data:image/webp;base64,AAAA', true],
    ['data:image/svg+xml;base64,AAAA', false],
    ['javascript:alert(1)', false],
    ['https://example.com/a.jpg', false],
  ])('%s shown: %s', (url, shown) => {
    expect(safePhoto(url)).toBe(shown ? url : null);
  });
});
