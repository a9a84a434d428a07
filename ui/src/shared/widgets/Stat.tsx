// A statistic tile: label, large value, optional sub-text.
import { useLayoutEffect, useRef, type ReactNode } from 'react';

export interface StatProps {
  label: ReactNode;
  value: ReactNode;
  sub?: ReactNode;
  accent?: boolean;
}

const FULL_SIZE = 26;
const SMALLEST = 14;

/** Steps the value's font down until it fits its tile on one line, amount and unit together. */
function fitOneLine(el: HTMLElement) {
  el.style.fontSize = '';
  for (let size = FULL_SIZE - 2; el.scrollWidth > el.clientWidth && size >= SMALLEST; size -= 2) el.style.fontSize = `${size}px`;
}

export function Stat({ label, value, sub, accent }: StatProps) {
  const valueRef = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const el = valueRef.current;
    if (!el) return;
    fitOneLine(el);
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => fitOneLine(el));
    observer.observe(el);
    return () => observer.disconnect();
  }, [value]);
  return (
    <div className={accent ? 'stat accent' : 'stat'}>
      <div className="stat-label">{label}</div>
      <div className="stat-value" ref={valueRef}>
        {value}
      </div>
      {sub ? <div className="stat-sub">{sub}</div> : null}
    </div>
  );
}
