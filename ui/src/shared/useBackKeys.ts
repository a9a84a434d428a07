// Back by keyboard and mouse, for as long as the shell lives: Alt with
// either arrow, Backspace outside text fields and dialogs, and the mouse's
// back button (in the desktop window the shell sends its mouseup here).
import { useEffect, useRef } from 'react';
import { isModalOpen } from './widgets/modalStack';

// Inputs that take no typed text: Backspace on them still goes back.
const untyped = new Set(['checkbox', 'radio', 'button', 'submit', 'reset', 'file', 'image', 'range', 'color']);

function typesText(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  if (target instanceof HTMLInputElement) return !untyped.has(target.type);
  return target.tagName === 'TEXTAREA' || target.tagName === 'SELECT';
}

export function useBackKeys(back: () => void): void {
  const backRef = useRef(back);
  backRef.current = back;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const altArrow = event.altKey && (event.key === 'ArrowLeft' || event.key === 'ArrowRight');
      const backspace = event.key === 'Backspace' && !event.altKey && !typesText(event.target) && !isModalOpen();
      if (altArrow || backspace) {
        event.preventDefault();
        backRef.current();
      }
    };
    const onMouseDown = (event: MouseEvent) => {
      if (event.button === 3) event.preventDefault();
    };
    const onMouseUp = (event: MouseEvent) => {
      if (event.button === 3) {
        event.preventDefault();
        backRef.current();
      }
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('mousedown', onMouseDown);
    window.addEventListener('mouseup', onMouseUp);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('mousedown', onMouseDown);
      window.removeEventListener('mouseup', onMouseUp);
    };
  }, []);
}
