// An animal's status as a small coloured label.
import type { T } from '../i18n/translator';
import { prefixedLabel } from './labels';

export function StatusBadge({ status, t }: { status: string; t: T }) {
  return <span className={`badge ${status}`}>{prefixedLabel(t, 's_', status)}</span>;
}
