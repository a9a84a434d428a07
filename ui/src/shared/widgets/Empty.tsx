// A centred muted note for an empty list.
import type { ReactNode } from 'react';

export function Empty({ children }: { children?: ReactNode }) {
  return <div className="empty">{children}</div>;
}
