// Reads a page's data again whenever the data version or a dependency
// changes. Only the newest answer is kept; answers for a component that has
// gone are dropped. A failure is logged and reported as the error of the
// load, so a page can show it instead of waiting forever.
import { useCallback, useEffect, useRef, useState, type DependencyList } from 'react';
import { useApp } from './AppContext';

export type LoadResult<D> = [data: D | undefined, reload: () => void, error: unknown];

export function useLoad<D>(loader: () => Promise<D>, deps: DependencyList = []): LoadResult<D> {
  const { version } = useApp();
  const [data, setData] = useState<D | undefined>(undefined);
  const [error, setError] = useState<unknown>(undefined);
  const [tick, setTick] = useState(0);
  const latest = useRef(0);
  const loaderRef = useRef(loader);
  loaderRef.current = loader;

  useEffect(() => {
    const ticket = ++latest.current;
    let live = true;
    loaderRef.current().then(
      (value) => {
        if (!live || ticket !== latest.current) return;
        setData(value);
        setError(undefined);
      },
      (failure: unknown) => {
        console.error(failure);
        if (!live || ticket !== latest.current) return;
        setError(failure ?? 'error');
      },
    );
    return () => {
      live = false;
    };
    // The caller's dependencies are spread in, which the rule cannot follow; the loader is read through its ref.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [version, tick, ...deps]);

  const reload = useCallback(() => setTick((n) => n + 1), []);
  return [data, reload, error];
}
