// Where toasts stand: in a strip of the form or dialog the farmer acted in,
// laid out in its flow, so a message never sits over a field or a button.
// The open dialog's own strip wins; otherwise the strip of the form (or the
// card holding it) that took the farmer's last press, key or submit; else
// the page's own strip at the top of its content; with none, the corner column.

const places = new Set<HTMLElement>();
const listeners = new Set<() => void>();
let version = 0;
let acted: Element | null = null;

function notify(): void {
  version += 1;
  for (const listener of listeners) listener();
}

/** Makes `slot` a place for toasts until the returned function runs. */
export function addPlace(slot: HTMLElement): () => void {
  places.add(slot);
  notify();
  return () => {
    places.delete(slot);
    notify();
  };
}

export function subscribePlaces(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function placesVersion(): number {
  return version;
}

/** Follows what the farmer acts on, for as long as the returned function is not run. */
export function followActions(): () => void {
  const note = (event: Event) => {
    if (event.target instanceof Element && !event.target.closest('.toast')) acted = event.target;
  };
  const kinds = ['pointerdown', 'keydown', 'submit', 'focusin'] as const;
  for (const kind of kinds) document.addEventListener(kind, note, true);
  return () => {
    for (const kind of kinds) document.removeEventListener(kind, note, true);
  };
}

/** The element the farmer acted on last, or null. */
export function lastActed(): Element | null {
  return acted;
}

/** What a strip speaks for: its form, or else the box that holds it. */
function scope(slot: HTMLElement): Element | null {
  return slot.closest('form') ?? slot.parentElement;
}

/**
 * The strip toasts go to when they were made after the farmer acted on
 * `anchor`: the newest open dialog's, else the innermost strip around
 * `anchor`, else the page's; null for the corner column.
 */
export function toastPlace(anchor: Element | null): HTMLElement | null {
  const dialogs = document.querySelectorAll('.modal');
  const top = dialogs[dialogs.length - 1];
  if (top) return [...places].find((slot) => slot.parentElement === top) ?? null;
  const page = [...places].find((slot) => slot.dataset.page !== undefined && slot.isConnected) ?? null;
  if (!anchor?.isConnected) return page;
  let best: HTMLElement | null = null;
  for (const slot of places) {
    const around = scope(slot);
    if (!slot.isConnected || slot.dataset.page !== undefined || !around?.contains(anchor) || around.closest('.modal')) continue;
    if (!best || scope(best)?.contains(around)) best = slot;
  }
  return best ?? page;
}
