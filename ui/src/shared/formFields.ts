// One way to read a form's fields. Every form reads its amounts, counts,
// dates and required texts here, so that a figure it cannot read is refused
// with the field's name, never stored as 0 or as nothing. A refusal gives
// the focus to the field at fault and throws before anything is written; the
// change runner shows its translated text.
import type { KeyboardEvent } from 'react';
import { dayYear, FIRST_YEAR, isRealDay, MEASURE_BOUND } from '../data/checks';
import { editText, formatQty, parseDecimal, twoReadings } from './widgets/qty';

export type FieldCode =
  | 'field_required'
  | 'field_number'
  | 'field_negative'
  | 'field_min'
  | 'field_max'
  | 'field_whole'
  | 'field_date'
  | 'field_year'
  | 'field_future'
  | 'field_cents'
  | 'field_ambiguous';

/** A field that cannot be stored as typed; its text names the field. */
export class FieldRefusal extends Error {
  readonly code: FieldCode;
  /** The placeholders of the text: `field` and, for a limit, `min` or `max` written as the program writes figures. */
  readonly values: Readonly<Record<string, string>>;

  constructor(code: FieldCode, field: string, values: Record<string, string | number> = {}) {
    super(code);
    this.name = 'FieldRefusal';
    this.code = code;
    const written = Object.entries(values).map(([k, v]) => [k, typeof v === 'number' ? formatQty(v) : v]);
    this.values = { field, ...Object.fromEntries(written) };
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
  /**
   * The stored figure an edit form filled the field with (`editText`): while
   * the field still shows it so, it is given back exactly as stored, unread.
   */
  stored?: number | null;
}

export interface DateSpec extends FieldSpec {
  /** The latest day allowed, today for the days of past events. */
  latest?: string;
}

export interface FieldReader {
  /**
   * A weight, quantity or rate: null when empty and optional. "1.500" may be
   * a figure written the local way (1500) or 1,5: it is refused, never guessed.
   */
  decimal(text: string | null | undefined, spec: NumberSpec): number | null;
  /** An amount of money: as `decimal`, with two decimals at most. */
  money(text: string | null | undefined, spec: NumberSpec): number | null;
  /** A count, an age, a capacity or days: a whole number, never truncated. */
  whole(text: string | null | undefined, spec: NumberSpec): number | null;
  /**
   * A day `YYYY-MM-DD` that exists, from 1900 on; null when empty and not
   * required. A date control that holds what its engine could not read is
   * refused as no real day, not as empty.
   */
  date(text: string | null | undefined, spec: DateSpec): string | null;
  /** A text, trimmed; refused when blank and required. */
  text(text: string | null | undefined, spec: FieldSpec): string;
}

/** The reader of one form; `form` is where the field at fault is looked for (the submit event's form). */
export function fieldReader(form: EventTarget | null | undefined): FieldReader {
  // Names are the forms' own words and ids, never typed text.
  const control = (spec: FieldSpec): Element | null => {
    const root = typeof Element !== 'undefined' && form instanceof Element ? form : globalThis.document;
    return root?.querySelector(`[name="${spec.name}"]`) ?? null;
  };
  const refuse = (code: FieldCode, spec: FieldSpec, values?: Record<string, string | number>): never => {
    const field = control(spec);
    if (field && 'focus' in field && typeof field.focus === 'function') field.focus();
    throw new FieldRefusal(code, spec.label, values);
  };

  const number = (text: string | null | undefined, spec: NumberSpec, whole: boolean, cents = false): number | null => {
    if (spec.stored != null && text === editText(spec.stored) && text !== '') return spec.stored;
    if ((text ?? '').trim() === '') return spec.required ? refuse('field_required', spec) : null;
    const typed = parseDecimal(text);
    const n = typed.value;
    if (!Number.isFinite(n)) return refuse('field_number', spec);
    // One mark and three digits after it may be a thousands mark or a decimal one, in any field: never guessed.
    const readings = twoReadings(typed);
    if (readings) return refuse('field_ambiguous', spec, { typed: (text ?? '').trim(), ...readings });
    if (cents && typed.fraction.length > 2) return refuse('field_cents', spec);
    if (Math.abs(n) > MEASURE_BOUND) return refuse('field_max', spec, { max: MEASURE_BOUND });
    if (whole && !Number.isInteger(n)) return refuse('field_whole', spec);
    const min = spec.min ?? 0;
    if (n < min) return min === 0 ? refuse('field_negative', spec) : refuse('field_min', spec, { min });
    if (spec.max !== undefined && n > spec.max) return refuse('field_max', spec, { max: spec.max });
    return n;
  };

  return {
    decimal: (text, spec) => number(text, spec, false),
    money: (text, spec) => number(text, spec, false, true),
    whole: (text, spec) => number(text, spec, true),
    date(text, spec) {
      // A control holding a day its engine cannot make out ("31/02/2025") may
      // not even report the change: whatever the form kept, that is no day.
      const field = control(spec);
      if (typeof HTMLInputElement !== 'undefined' && field instanceof HTMLInputElement && field.validity.badInput) return refuse('field_date', spec);
      const day = (text ?? '').trim();
      if (day === '') return spec.required === false ? null : refuse('field_required', spec);
      const year = dayYear(day);
      if (year !== null && year < FIRST_YEAR) return refuse('field_year', spec, { first: String(FIRST_YEAR) });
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
