// A segmented choice: one button per option, the chosen one marked.
import type { ReactNode } from 'react';

export interface SegmentedOption<V> {
  value: V;
  label: ReactNode;
  /** Marks the chosen button with the danger colour. */
  danger?: boolean;
}

export interface SegmentedProps<V> {
  options: readonly SegmentedOption<V>[];
  value: V;
  onChange: (value: V) => void;
  /** The group's accessible name. */
  label?: string;
}

export function Segmented<V extends string | boolean>({ options, value, onChange, label }: SegmentedProps<V>) {
  return (
    <div className="seg" role="group" aria-label={label}>
      {options.map((option) => {
        const on = option.value === value;
        return (
          <button
            key={String(option.value)}
            type="button"
            className={on ? (option.danger ? 'on danger' : 'on') : undefined}
            aria-pressed={on}
            onClick={() => onChange(option.value)}
          >
            {option.label}
          </button>
        );
      })}
    </div>
  );
}

/** A form field holding a segmented choice; the label names the group. */
export function SegmentedField<V extends string | boolean>(props: SegmentedProps<V> & { label: string }) {
  return (
    <div className="field">
      <span className="field-label">{props.label}</span>
      <Segmented {...props} />
    </div>
  );
}
