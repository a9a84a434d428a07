// The toast column at the bottom corner on the end side, oldest on top.
import type { Toast } from '../toasts';

export function Toasts({ items }: { items: readonly Toast[] }) {
  return (
    <div className="toasts" role="status" aria-live="polite">
      {items.map((item) => (
        <div key={item.id} className={`toast ${item.kind}`}>
          {item.msg}
        </div>
      ))}
    </div>
  );
}
