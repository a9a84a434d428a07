// Table rows rendered only around the window's view when the list is long;
// short lists, and every list while printing, are rendered whole. Rows are
// taken at their estimated height, not measured: a row measured before it
// is laid out (height 0) made the window render again without end. The
// list's place on the page is read again whenever the page scrolls or
// changes size, since what stands above it (another windowed list, a card
// that loads) moves it after it first appeared.
import { useWindowVirtualizer } from '@tanstack/react-virtual';
import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { usePrinting } from './print';

/** Lists up to this length are rendered whole. */
export const WINDOW_FROM = 200;

export interface WindowedRowsProps {
  count: number;
  /** The row at an index. */
  row: (index: number) => ReactNode;
  columns: number;
  estimate?: number;
}

export function WindowedRows(props: WindowedRowsProps) {
  const printing = usePrinting();
  if (printing || props.count <= WINDOW_FROM) {
    return <tbody>{Array.from({ length: props.count }, (_, i) => props.row(i))}</tbody>;
  }
  return <Windowed {...props} />;
}

function Windowed({ count, row, columns, estimate = 41 }: WindowedRowsProps) {
  const body = useRef<HTMLTableSectionElement>(null);
  const [margin, setMargin] = useState(0);
  useLayoutEffect(() => {
    const place = () => {
      const top = body.current?.getBoundingClientRect().top;
      if (top !== undefined) setMargin(Math.round(top + window.scrollY));
    };
    place();
    const resized = new ResizeObserver(place);
    resized.observe(document.body);
    window.addEventListener('scroll', place, { passive: true });
    window.addEventListener('resize', place);
    return () => {
      resized.disconnect();
      window.removeEventListener('scroll', place);
      window.removeEventListener('resize', place);
    };
  }, []);
  const virtualizer = useWindowVirtualizer({ count, estimateSize: () => estimate, overscan: 12, scrollMargin: margin });
  const items = virtualizer.getVirtualItems();
  const before = items.length ? items[0]!.start - margin : 0;
  const after = items.length ? virtualizer.getTotalSize() - (items[items.length - 1]!.end - margin) : 0;
  return (
    <tbody ref={body}>
      {before > 0 ? (
        <tr aria-hidden="true" className="spacer">
          <td colSpan={columns} style={{ height: before, padding: 0, border: 0 }} />
        </tr>
      ) : null}
      {items.map((item) => row(item.index))}
      {after > 0 ? (
        <tr aria-hidden="true" className="spacer">
          <td colSpan={columns} style={{ height: after, padding: 0, border: 0 }} />
        </tr>
      ) : null}
    </tbody>
  );
}
