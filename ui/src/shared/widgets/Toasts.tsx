// The toast column at the bottom corner on the end side, oldest on top (by an
// open dialog's title while one is open). A click on a toast takes it away.
import type { Toast } from '../toasts';

export function Toasts({ items, onDismiss }: { items: readonly Toast[]; onDismiss: (id: number) => void }) {
  return (
    <div className="toasts" role="status" aria-live="polite">
      {items.map((item) => (
        // Laid out by its own words: the setup form's refusals speak the form's language, not the page's.
        <div key={item.id} className={`toast ${item.kind}`} dir="auto" onClick={() => onDismiss(item.id)}>
          {item.msg}
        </div>
      ))}
    </div>
  );
}
