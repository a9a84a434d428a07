// A dialog over the page: closed by its button, by Escape when it is the
// newest dialog, and by a press that starts on the backdrop itself. The focus
// moves into it while it is open, Tab keeps it inside, and it goes back to
// where it was when the dialog closes.
import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { useI18n } from '../i18n/I18nContext';
import { isTopModal, pushModal, removeModal } from './modalStack';
import { ToastSlot } from './ToastSlot';

const focusable = 'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** Tab from the last field goes to the first, Shift+Tab from the first to the last. */
function keepFocusInside(panel: HTMLElement, event: KeyboardEvent) {
  const items = [...panel.querySelectorAll<HTMLElement>(focusable)].filter((el) => !el.closest('[hidden]'));
  if (items.length === 0) {
    event.preventDefault();
    panel.focus();
    return;
  }
  const first = items[0]!;
  const last = items[items.length - 1]!;
  const active = document.activeElement;
  const outside = !panel.contains(active) || active === panel;
  if (event.shiftKey && (outside || active === first)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (outside || active === last)) {
    event.preventDefault();
    first.focus();
  }
}

export interface ModalProps {
  title: ReactNode;
  onClose: () => void;
  children?: ReactNode;
  wide?: boolean;
}

export function Modal({ title, onClose, children, wide }: ModalProps) {
  const { t } = useI18n();
  const titleId = useId();
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;
  const panel = useRef<HTMLDivElement>(null);
  // Read before a field inside takes the focus with autoFocus.
  const [before] = useState(() => document.activeElement);

  useEffect(() => {
    const token = Symbol('modal');
    pushModal(token);
    // A field with autoFocus has taken the focus already; otherwise the panel takes it.
    if (!panel.current?.contains(document.activeElement)) panel.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && isTopModal(token)) {
        event.preventDefault();
        onCloseRef.current();
      } else if (event.key === 'Tab' && isTopModal(token) && panel.current) {
        keepFocusInside(panel.current, event);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      removeModal(token);
      if (before instanceof HTMLElement && before.isConnected) before.focus();
    };
    // `before` is read once: the effect runs for the dialog's whole life.
  }, [before]);

  return (
    <div
      className="modal-bg"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        className={wide ? 'modal wide' : 'modal'}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        ref={panel}
      >
        <div className="modal-head">
          <h3 id={titleId}>{title}</h3>
          <button type="button" className="icon-btn" aria-label={t('close')} title={t('close')} onClick={onClose}>
            ✕
          </button>
        </div>
        {/* The dialog's messages, under its title and above its fields: over none of them. */}
        <ToastSlot />
        <div className="modal-body">{children}</div>
      </div>
    </div>
  );
}
