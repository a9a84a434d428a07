// A date field. It reads day, month, year in both languages, as the lists
// write dates (an Arabic page would otherwise order it year first), and an
// empty one shows nothing until focused, where WebKit greys today's date in.
import type { InputHTMLAttributes } from 'react';

export type DateInputProps = Omit<InputHTMLAttributes<HTMLInputElement>, 'type' | 'lang' | 'value'> & { value: string };

export function DateInput({ className, value, ...rest }: DateInputProps) {
  const classes = [className, value === '' ? 'date-empty' : undefined].filter(Boolean).join(' ');
  return <input {...rest} type="date" lang="fr-FR" value={value} className={classes || undefined} />;
}
