// The toasts, oldest on top: in the strip of the open dialog or of the form
// the farmer acted in, else in the column at the bottom corner on the end
// side. A toast goes by a click, or by Enter, Space or Escape once focused.
import { useEffect, useLayoutEffect, useRef, useSyncExternalStore, type KeyboardEvent } from 'react';
import { createPortal } from 'react-dom';
import type { Toast } from '../toasts';
import { followActions, lastActed, placesVersion, subscribePlaces, toastPlace } from '../toastPlaces';

const dismissKeys = new Set(['Enter', ' ', 'Escape', 'Delete']);

export function Toasts({ items, onDismiss }: { items: readonly Toast[]; onDismiss: (id: number) => void }) {
  useEffect(followActions, []);
  useSyncExternalStore(subscribePlaces, placesVersion);
  // Each toast keeps where the farmer was when it came; they all follow the newest.
  const anchors = useRef(new Map<number, Element | null>());
  for (const item of items) if (!anchors.current.has(item.id)) anchors.current.set(item.id, lastActed());
  for (const id of anchors.current.keys()) if (!items.some((item) => item.id === id)) anchors.current.delete(id);
  // A refusal speaks of a form: once the form is gone (left, cancelled), so is the refusal.
  const shown = items.filter((item) => item.kind !== 'err' || anchors.current.get(item.id)?.isConnected !== false);
  const newest = shown[shown.length - 1]?.id ?? 0;
  const place = shown.length > 0 ? toastPlace(anchors.current.get(newest) ?? null) : null;

  // A strip below the fold comes into view with its new message.
  useLayoutEffect(() => {
    if (place && !place.closest('.modal') && place.dataset.page === undefined) place.scrollIntoView?.({ block: 'nearest' });
  }, [place, newest]);

  const list = shown.map((item) => (
    // Laid out by its own words: the setup form's refusals speak the form's language, not the page's.
    <div
      key={item.id}
      className={`toast ${item.kind}`}
      dir="auto"
      tabIndex={0}
      onClick={() => onDismiss(item.id)}
      onKeyDown={(event: KeyboardEvent) => {
        if (!dismissKeys.has(event.key)) return;
        event.preventDefault();
        event.stopPropagation();
        onDismiss(item.id);
      }}
    >
      {item.msg}
    </div>
  ));

  return (
    <>
      {/* One status region at a time: the corner's, or the strip's while it holds the toasts. */}
      {place ? (
        createPortal(
          <div className="toasts" role="status" aria-live="polite">
            {list}
          </div>,
          place,
        )
      ) : (
        <div className="toasts toasts-corner" role="status" aria-live="polite">
          {list}
        </div>
      )}
    </>
  );
}
