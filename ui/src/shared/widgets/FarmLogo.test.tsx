// @vitest-environment happy-dom
import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { FarmLogo } from './FarmLogo';

afterEach(cleanup);

describe('FarmLogo', () => {
  it.each([
    ['Ferme du Sud', 'FERME DU S', '1'],
    ['ضيعة الأطلس الكبير', 'ضيعة الأطل', '0'],
  ])('labels %s with its first ten letters, spaced only outside Arabic script', (name, label, spacing) => {
    const { container } = render(<FarmLogo name={name} />);
    const text = container.querySelector('text');
    expect(text?.textContent).toBe(label);
    expect(text?.getAttribute('letter-spacing')).toBe(spacing);
  });
});
