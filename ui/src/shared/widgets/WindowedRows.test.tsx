// @vitest-environment happy-dom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { printPage } from './print';
import { WINDOW_FROM, WindowedRows } from './WindowedRows';

afterEach(() => {
  cleanup();
  window.dispatchEvent(new Event('afterprint'));
});

function table(count: number) {
  return render(
    <table>
      <WindowedRows
        count={count}
        columns={1}
        row={(i) => (
          <tr key={i} className="row">
            <td>{i}</td>
          </tr>
        )}
      />
    </table>,
  );
}

const rendered = (container: HTMLElement) => container.querySelectorAll('tr.row').length;

describe('WindowedRows', () => {
  it('renders a short list whole', () => {
    const { container } = table(WINDOW_FROM);
    expect(rendered(container)).toBe(WINDOW_FROM);
  });

  it('renders a long list around the view only, and every row while the page prints', () => {
    const { container } = table(1000);
    expect(rendered(container)).toBeGreaterThan(0);
    expect(rendered(container)).toBeLessThan(200);
    let printed = 0;
    window.print = () => {
      printed = rendered(container);
    };
    act(() => printPage());
    expect(printed).toBe(1000);
    act(() => {
      window.dispatchEvent(new Event('afterprint'));
    });
    expect(rendered(container)).toBeLessThan(200);
  });
});
