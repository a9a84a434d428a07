// Figures are typed as text: a number input reads "1500,50" differently in
// each web engine (empty in one, 150050 in the other). The form reads the
// text with the field kit.
import type { InputHTMLAttributes } from 'react';

type TextProps = Omit<InputHTMLAttributes<HTMLInputElement>, 'type' | 'inputMode' | 'min' | 'max' | 'step'>;

/** An amount, weight, quantity or rate, with the decimal keyboard. */
export function DecimalInput(props: TextProps) {
  return <input type="text" inputMode="decimal" autoComplete="off" {...props} />;
}

/** A count, age, capacity or number of days, with the digit keyboard. */
export function WholeInput(props: TextProps) {
  return <input type="text" inputMode="numeric" autoComplete="off" {...props} />;
}
