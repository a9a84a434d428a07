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

/**
 * Steps the value's font down until it fits its tile on one line, amount and
 * unit together. The text's own width is compared, not the tile's scroll
 * width, which WebKitGTK leaves equal to the tile's when the text is cut.
 */
function fitOneLine(el: HTMLElement, text: HTMLElement) {
  el.style.fontSize = '';
  for (let size = FULL_SIZE - 2; text.getBoundingClientRect().width > el.clientWidth && size >= SMALLEST; size -= 2)
    el.style.fontSize = `${size}px`;
}

export function Stat({ label, value, sub, accent }: StatProps) {
  const valueRef = useRef<HTMLDivElement>(null);
  const textRef = useRef<HTMLSpanElement>(null);
  useLayoutEffect(() => {
    const el = valueRef.current;
    const text = textRef.current;
    if (!el || !text) return;
    const fit = () => fitOneLine(el, text);
    fit();
    // A font that comes after the first layout widens the text, not the tile.
    let live = true;
    void document.fonts?.ready.then(() => {
      if (live) fit();
    });
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(fit);
    observer.observe(el);
    observer.observe(text);
    return () => {
      live = false;
      observer.disconnect();
    };
  }, [value]);
  return (
    <div className={accent ? 'stat accent' : 'stat'}>
      <div className="stat-label">{label}</div>
      <div className="stat-value" ref={valueRef}>
        <span className="stat-text" ref={textRef}>
          {value}
        </span>
      </div>
      {sub ? <div className="stat-sub">{sub}</div> : null}
    </div>
  );
}
