// The foot of a form: cancel (in a dialog), then the submit button, disabled
// while the change runs or while the form cannot be sent, and the strip of its messages.
import type { ReactNode } from 'react';
import { useI18n } from '../i18n/I18nContext';
import { ToastSlot } from './ToastSlot';

export interface FormActionsProps {
  /** Leaves the form; a form on a page, with nothing to leave, has no cancel button. */
  onCancel?: () => void;
  /** Disables the submit button. */
  disabled?: boolean;
  /** The submit button in the danger style. */
  danger?: boolean;
  /** The submit button's text; "save" by default. */
  children?: ReactNode;
}

export function FormActions({ onCancel, disabled, danger, children }: FormActionsProps) {
  const { t } = useI18n();
  return (
    <>
    <div className="form-actions">
      {onCancel ? (
        <button type="button" className="btn" onClick={onCancel}>
          {t('cancel')}
        </button>
      ) : null}
      <button type="submit" className={danger ? 'btn danger' : 'btn primary'} disabled={disabled}>
        {children ?? t('save')}
      </button>
    </div>
    {/* A form on a page says what became of it under its buttons (a dialog, under its title). */}
    <ToastSlot />
    </>
  );
}
