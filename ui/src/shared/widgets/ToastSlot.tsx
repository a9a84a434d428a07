// A strip of a form or dialog where its toasts stand, in the flow of the page.
import { useEffect, useRef } from 'react';
import { addPlace } from '../toastPlaces';

/** `page`: the strip of the page itself, for messages of no form on screen (a dialog just closed, a menu). */
export function ToastSlot({ page }: { page?: boolean }) {
  const slot = useRef<HTMLDivElement>(null);
  useEffect(() => (slot.current ? addPlace(slot.current) : undefined), []);
  return <div ref={slot} className="toast-slot" data-page={page ? '' : undefined} />;
}
