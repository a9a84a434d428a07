// The head every page opens with: its title, its actions, and, once the page
// has shown its data, a failed reload with a retry beside that stale data
// (before the data has come, the page's `Pending` shows the error instead).
import type { ReactNode } from 'react';
import type { LoadResult } from '../useLoad';
import { LoadError } from './Pending';

export interface PageHeadProps {
  title: ReactNode;
  /** The page's actions, shown at the head's far end. */
  children?: ReactNode;
  /** The page's main load. */
  load?: LoadResult<unknown>;
}

export function PageHead({ title, children, load }: PageHeadProps) {
  const [data, reload, error] = load ?? [];
  return (
    <>
      <div className="page-head">
        <h2>{title}</h2>
        {children ? <div className="actions">{children}</div> : null}
      </div>
      {data !== undefined && reload ? <LoadError error={error} onRetry={reload} stale /> : null}
    </>
  );
}
