// @vitest-environment happy-dom
import { cleanup, render } from '@testing-library/react';
import { renderToStaticMarkup } from 'react-dom/server';
import { afterEach, describe, expect, it } from 'vitest';
import { LessonArt, lessonArtNames } from './LessonArt';

afterEach(cleanup);

describe('LessonArt', () => {
  it('has 24 drawings, each its own scene over the ground', () => {
    expect(lessonArtNames).toHaveLength(24);
    const scenes = new Set<string>();
    for (const name of lessonArtNames) {
      const { container } = render(<LessonArt art={name} label={name} />);
      const svg = container.querySelector('svg')!;
      expect(svg.getAttribute('viewBox')).toBe('0 0 320 200');
      expect(svg.getAttribute('data-art')).toBe(name);
      // The ground, then at least one shape of the scene.
      expect(svg.querySelectorAll(':scope > *').length).toBeGreaterThan(2);
      scenes.add(renderToStaticMarkup(<LessonArt art={name} label="x" />).replace(/data-art="\w+"/, ''));
      cleanup();
    }
    expect(scenes.size).toBe(24);
  });

  it.each([
    [undefined, ''],
    ['30', '30'],
  ])('writes beside the lamb the figure it is given (%s)', (figure, written) => {
    const { container } = render(<LessonArt art="lamb21" figure={figure} label="x" />);
    expect(container.querySelector('svg')!.textContent!.replace(/\p{Extended_Pictographic}|\uFE0F/gu, '')).toBe(written);
  });

  // The Sardi: a white head with black round the eyes and the muzzle.
  it('draws the hawli with a white, spotted head', () => {
    const { container } = render(<LessonArt art="hawli" label="x" />);
    const head = [...container.querySelectorAll('svg g g > *')].map((shape) => shape.getAttribute('fill'));
    expect(head.slice(0, 2)).toEqual(['#f4efe4', '#f4efe4']);
    expect(head.filter((fill) => fill === '#2a221d')).toHaveLength(2);
  });

  /** The sheep of a drawing, by their scale, and its texts. */
  const drawn = (art: string) => {
    const { container } = render(<LessonArt art={art} label="x" />);
    const svg = container.querySelector('svg')!;
    // A sheep is the one group that holds a head of its own.
    const sheep = [...svg.querySelectorAll(':scope > g[transform]')]
      .filter((g) => g.querySelector(':scope > g') !== null)
      .map((g) => Number(/scale\((-?[\d.]+)/.exec(g.getAttribute('transform')!)![1]));
    return { svg, sheep, texts: [...svg.querySelectorAll('text')].map((t) => t.textContent) };
  };

  it('draws the ewe beside the lamb of the alert', () => {
    const { sheep } = drawn('lamb21');
    expect(sheep).toHaveLength(2);
    // A ewe and a lamb: one well bigger than the other.
    expect(Math.max(...sheep) / Math.min(...sheep)).toBeGreaterThanOrEqual(1.5);
  });

  // The diarrhoea slide leaves the lamb with its mother to suck: no bottle.
  it('draws the newborn lamb suckling at its mother’s udder, with no bottle', () => {
    const { svg, sheep, texts } = drawn('newborn');
    expect(texts.join('')).not.toContain('🍼');
    expect(sheep).toHaveLength(2);
    // The ewe, then the lamb turned towards her, half her size.
    const [ewe, lamb] = sheep as [number, number];
    expect(ewe).toBeGreaterThan(0);
    expect(lamb).toBeLessThan(0);
    expect(ewe / -lamb).toBeGreaterThanOrEqual(1.5);
    // The lamb's muzzle (its head's lowest point, 40 across and 2 down in the figure) at the udder.
    const lambGroup = [...svg.querySelectorAll(':scope > g[transform]')].find((g) => g.getAttribute('transform')!.includes('scale(-'))!;
    const [, x, y, s] = /translate\(([\d.]+) ([\d.]+)\) scale\(-([\d.]+)/.exec(lambGroup.getAttribute('transform')!)!.map(Number);
    const muzzle = { x: x! - 40 * s!, y: y! + 2 * s! };
    const udder = svg.querySelector('[data-part="udder"]')!;
    const [cx, cy, rx, ry] = ['cx', 'cy', 'rx', 'ry'].map((a) => Number(udder.getAttribute(a)));
    expect(Math.abs(muzzle.x - cx!)).toBeLessThanOrEqual(rx! + 2);
    expect(Math.abs(muzzle.y - cy!)).toBeLessThanOrEqual(ry! + 2);
  });

  // The 📅 sign is drawn as a page with a date that depends on the system's fonts.
  it.each(['pregnant', 'calendar'])('draws the %s calendar as shapes, with no emoji', (art) => {
    const { svg, texts } = drawn(art);
    expect(texts.join('')).not.toMatch(/\p{Extended_Pictographic}/u);
    expect(svg.querySelectorAll('rect[fill="var(--panel)"]')).toHaveLength(1);
    expect(svg.querySelectorAll('circle[fill="var(--gold)"]')).toHaveLength(1);
  });

  it.each(['', 'unknown', null, undefined, '__proto__'])('draws the note for %s', (art) => {
    const note = renderToStaticMarkup(<LessonArt art="note" label="x" />);
    expect(renderToStaticMarkup(<LessonArt art={art} label="x" />)).toBe(note);
  });
});
