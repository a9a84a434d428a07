// The toast column at the bottom corner on the end side, oldest on top.
import type { Toast } from '../toasts';

export function Toasts({ items }: { items: readonly Toast[] }) {
  return (
    <div className="toasts" role="status" aria-live="polite">
      {items.map((item) => (
        // Laid out by its own words: the setup form's refusals speak the form's language, not the page's.
        <div key={item.id} className={`toast ${item.kind}`} dir="auto">
          {item.msg}
        </div>
      ))}
    </div>
  );
}
