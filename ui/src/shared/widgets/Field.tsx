// A form field: its label, the control, and an optional hint.
import type { ReactNode } from 'react';

export interface FieldProps {
  label: ReactNode;
  children?: ReactNode;
  hint?: ReactNode;
}

export function Field({ label, children, hint }: FieldProps) {
  return (
    <label className="field">
      <span className="field-label">{label}</span>
      {children}
      {hint ? <span className="field-hint">{hint}</span> : null}
    </label>
  );
}
