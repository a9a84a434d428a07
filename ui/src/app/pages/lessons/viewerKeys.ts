// The lesson viewer's keys: forward is the arrow pointing to where the
// reading direction ends.
import type { Lang } from '../../../shared/i18n/messages';

export type ViewerMove = 'next' | 'prev' | 'first' | 'exit';

export function viewerMove(key: string, lang: Lang): ViewerMove | null {
  const forward = lang === 'ar' ? 'ArrowLeft' : 'ArrowRight';
  const backward = lang === 'ar' ? 'ArrowRight' : 'ArrowLeft';
  switch (key) {
    case forward:
    case ' ':
    case 'PageDown':
      return 'next';
    case backward:
    case 'PageUp':
      return 'prev';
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
