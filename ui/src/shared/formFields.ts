// One way to read a form's fields. Every form reads its amounts, counts,
// dates and required texts here, so that a figure it cannot read is refused
// with the field's name, never stored as 0 or as nothing. A refusal gives
// the focus to the field at fault and throws before anything is written; the
// change runner shows its translated text.
import type { KeyboardEvent } from 'react';
import { isRealDay, MEASURE_BOUND } from '../data/checks';
import { readDecimal } from './widgets/qty';

export type FieldCode =
  | 'field_required'
  | 'field_number'
  | 'field_negative'
  | 'field_min'
  | 'field_max'
  | 'field_whole'
  | 'field_date'
  | 'field_future';

/** A field that cannot be stored as typed; its text names the field. */
export class FieldRefusal extends Error {
  readonly code: FieldCode;
  /** The placeholders of the text: `field` and, for a limit, `min` or `max`. */
  readonly values: Readonly<Record<string, string | number>>;

  constructor(code: FieldCode, field: string, limits: Record<string, number> = {}) {
    super(code);
    this.name = 'FieldRefusal';
    this.code = code;
    this.values = { field, ...limits };
  }
}

export interface FieldSpec {
  /** The control's `name` in the form: it gets the focus when refused. */
  name: string;
  /** The field's label as the user reads it. */
  label: string;
  /** An empty field is refused (default: numbers and texts optional, dates required). */
  required?: boolean;
}

export interface NumberSpec extends FieldSpec {
  /** The lowest value allowed (default 0: no negative figure). */
  min?: number;
  max?: number;
}

export interface DateSpec extends FieldSpec {
  /** The latest day allowed, today for the days of past events. */
  latest?: string;
}

export interface FieldReader {
  /** An amount, weight, quantity or rate: null when empty and optional. */
  decimal(text: string | null | undefined, spec: NumberSpec): number | null;
  /** A count, an age, a capacity or days: a whole number, never truncated. */
  whole(text: string | null | undefined, spec: NumberSpec): number | null;
  /** A day `YYYY-MM-DD` that exists; null when empty and not required. */
  date(text: string | null | undefined, spec: DateSpec): string | null;
  /** A text, trimmed; refused when blank and required. */
  text(text: string | null | undefined, spec: FieldSpec): string;
}

/** The reader of one form; `form` is where the field at fault is looked for (the submit event's form). */
export function fieldReader(form: EventTarget | null | undefined): FieldReader {
  const refuse = (code: FieldCode, spec: FieldSpec, limits?: Record<string, number>): never => {
    // Names are the forms' own words and ids, never typed text.
    const root = typeof Element !== 'undefined' && form instanceof Element ? form : globalThis.document;
    const field = root?.querySelector(`[name="${spec.name}"]`);
    if (field && 'focus' in field && typeof field.focus === 'function') field.focus();
    throw new FieldRefusal(code, spec.label, limits);
  };

  const number = (text: string | null | undefined, spec: NumberSpec, whole: boolean): number | null => {
    if ((text ?? '').trim() === '') return spec.required ? refuse('field_required', spec) : null;
    const n = readDecimal(text);
    if (!Number.isFinite(n)) return refuse('field_number', spec);
    if (Math.abs(n) > MEASURE_BOUND) return refuse('field_max', spec, { max: MEASURE_BOUND });
    if (whole && !Number.isInteger(n)) return refuse('field_whole', spec);
    const min = spec.min ?? 0;
    if (n < min) return min === 0 ? refuse('field_negative', spec) : refuse('field_min', spec, { min });
    if (spec.max !== undefined && n > spec.max) return refuse('field_max', spec, { max: spec.max });
    return n;
  };

  return {
    decimal: (text, spec) => number(text, spec, false),
    whole: (text, spec) => number(text, spec, true),
    date(text, spec) {
      const day = (text ?? '').trim();
      if (day === '') return spec.required === false ? null : refuse('field_required', spec);
      if (!isRealDay(day)) return refuse('field_date', spec);
      if (spec.latest !== undefined && day > spec.latest) return refuse('field_future', spec);
      return day;
    },
    text(text, spec) {
      const value = (text ?? '').trim();
      if (value === '' && spec.required) refuse('field_required', spec);
      return value;
    },
  };
}

/**
 * The key handler of a field with its own action (split a total, search, add
 * by tag): Enter runs the action and never submits the form.
 */
export function enterRuns(action?: () => void) {
  return (event: KeyboardEvent<HTMLElement>) => {
    if (event.key !== 'Enter' || event.nativeEvent.isComposing) return;
    event.preventDefault();
    action?.();
  };
}
