// The lesson viewer's keys: forward is the arrow pointing to where the
// reading direction ends; Space, Page Down and Page Up read a slide longer
// than the window to its end before they change slide.
import type { Lang } from '../../../shared/i18n/messages';

export type ViewerMove = 'next' | 'prev' | 'pageDown' | 'pageUp' | 'first' | 'exit';

export function viewerMove(key: string, lang: Lang): ViewerMove | null {
  const forward = lang === 'ar' ? 'ArrowLeft' : 'ArrowRight';
  const backward = lang === 'ar' ? 'ArrowRight' : 'ArrowLeft';
  switch (key) {
    case forward:
      return 'next';
    case ' ':
    case 'PageDown':
      return 'pageDown';
    case backward:
      return 'prev';
    case 'PageUp':
      return 'pageUp';
    case 'Home':
      return 'first';
    case 'Escape':
      return 'exit';
    default:
      return null;
  }
}

/** True for an element that takes typed text; keys there are the user's typing. */
export function takesText(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || target.tagName === 'TEXTAREA' || (target.tagName === 'INPUT' && (target as HTMLInputElement).type !== 'button');
}

/** The box that scrolls the viewer: the presentation itself, else the nearest scrolling parent, else the document. */
export function scrollBox(view: HTMLElement | null): HTMLElement | null {
  for (let el = view; el; el = el.parentElement) {
    const overflow = getComputedStyle(el).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return el;
  }
  return document.scrollingElement instanceof HTMLElement ? document.scrollingElement : null;
}

/**
 * Scrolls the box a window down (1) or up (-1), less the bar that stands over
 * its bottom and a line or two kept in view; false when it is already at that end.
 */
export function scrollPage(box: HTMLElement, direction: 1 | -1, covered: number): boolean {
  const left = direction > 0 ? box.scrollHeight - box.clientHeight - box.scrollTop : box.scrollTop;
  if (left < 2) return false;
  const step = Math.max(box.clientHeight - covered - 60, 60);
  box.scrollTop += direction * Math.min(step, left);
  return true;
}
