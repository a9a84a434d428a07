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

  it.each(['', 'unknown', null, undefined, '__proto__'])('draws the note for %s', (art) => {
    const note = renderToStaticMarkup(<LessonArt art="note" label="x" />);
    expect(renderToStaticMarkup(<LessonArt art={art} label="x" />)).toBe(note);
  });
});
