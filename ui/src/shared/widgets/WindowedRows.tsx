// Table rows rendered only around the window's view when the list is long;
// short lists, and every list while printing, are rendered whole. Each row
// drawn is measured, and placed after the measured heights of the rows above
// it (the estimate standing for those never drawn), so the rows drawn always
// fill the window whatever their real height. A row not laid out (height 0)
// keeps its estimate: taken as 0, it made the window render again without
// end. The list's place on the page is read again whenever the page scrolls
// or changes size, since what stands above it (another windowed list, a card
// that loads) moves it after it first appeared.
import { measureElement, useWindowVirtualizer, type Virtualizer } from '@tanstack/react-virtual';
import { cloneElement, useLayoutEffect, useRef, useState, type ReactElement, type Ref } from 'react';
import { usePrinting } from './print';

/** Lists up to this length are rendered whole. */
export const WINDOW_FROM = 200;

export interface WindowedRowsProps {
  count: number;
  /** The row at an index: one row element, which the list measures (it sets the row's `ref` and `data-index`). */
  row: (index: number) => ReactElement;
  columns: number;
  /** The usual height of a row in pixels, for the rows not drawn yet. */
  estimate?: number;
}

export function WindowedRows(props: WindowedRowsProps) {
  const printing = usePrinting();
  if (printing || props.count <= WINDOW_FROM) {
    return <tbody>{Array.from({ length: props.count }, (_, i) => props.row(i))}</tbody>;
  }
  return <Windowed {...props} />;
}

/** A one-line row of the table style. */
const ONE_LINE = 39;

type Measured = ReactElement<{ ref?: Ref<HTMLTableRowElement>; 'data-index'?: number }>;

function Windowed({ count, row, columns, estimate = ONE_LINE }: WindowedRowsProps) {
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
  const virtualizer = useWindowVirtualizer({
    count,
    estimateSize: () => estimate,
    overscan: 12,
    scrollMargin: margin,
    measureElement: (element: Element, entry: ResizeObserverEntry | undefined, instance: Virtualizer<Window, Element>) => {
      const size = measureElement(element, entry, instance);
      return size > 0 ? size : estimate;
    },
  });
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
      {items.map((item) => {
        // The row itself is measured: its index tells the virtualizer which one it is.
        return cloneElement(row(item.index) as Measured, { ref: virtualizer.measureElement, 'data-index': item.index });
      })}
      {after > 0 ? (
        <tr aria-hidden="true" className="spacer">
          <td colSpan={columns} style={{ height: after, padding: 0, border: 0 }} />
        </tr>
      ) : null}
    </tbody>
  );
}
