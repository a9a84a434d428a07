// A page's list as a table: the loading line or the load's error until its
// rows have come, a note when there are none, else the table under its heads.
import type { ReactNode } from 'react';
import { Empty } from './Empty';
import { Pending } from './Pending';

export interface ListTableProps<R> {
  /** The rows; undefined while they load. */
  rows: readonly R[] | undefined;
  /** The load's error, shown with a retry button while there are no rows. */
  error?: unknown;
  onRetry?: () => void;
  /** The column heads; an empty one heads a column of buttons. */
  head: readonly string[];
  /** What an empty list shows; a dash by default. */
  empty?: ReactNode;
  /** The table's body for the rows. */
  children: (rows: readonly R[]) => ReactNode;
}

export function ListTable<R>({ rows, error, onRetry, head, empty = '—', children }: ListTableProps<R>) {
  if (!rows) return <Pending error={error} onRetry={onRetry} />;
  if (rows.length === 0) return <Empty>{empty}</Empty>;
  return (
    <table className="table">
      <thead>
        <tr>
          {head.map((label, i) => (
            <th key={i}>{label}</th>
          ))}
        </tr>
      </thead>
      {children(rows)}
    </table>
  );
}
