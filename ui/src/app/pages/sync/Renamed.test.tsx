// @vitest-environment happy-dom
// A renamed value ("old → new") keeps each side in its own direction, so an
// ear tag in Arabic text does not carry its digits and brackets across the arrow.
import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { Renamed } from './SyncPage';

afterEach(cleanup);

describe('Renamed', () => {
  it.each([
    ['ar', 'MA-0001 \u2192 MA-0001 (2)', ['MA-0001', 'MA-0001 (2)'], 'MA-0001 ← MA-0001 (2)'],
    ['fr', 'MA-0001 \u2192 MA-0001 (2)', ['MA-0001', 'MA-0001 (2)'], 'MA-0001 → MA-0001 (2)'],
    ['ar', 'حقل الشمال \u2192 حقل الشمال (2)', ['حقل الشمال', 'حقل الشمال (2)'], 'حقل الشمال ← حقل الشمال (2)'],
    ['fr', 'no arrow here', ['no arrow here'], 'no arrow here'],
  ] as const)('%s: %s', (lang, text, sides, shown) => {
    const { container } = render(<Renamed text={text} lang={lang} />);
    expect([...container.querySelectorAll('bdi')].map((b) => b.textContent)).toEqual(sides);
    expect(container.textContent).toBe(shown);
  });
});
