// A panel section with an optional head row (title at the start, actions at the
// end) and the strip where the messages of what is done in it stand.
import type { ReactNode } from 'react';
import { ToastSlot } from './ToastSlot';

export interface CardProps {
  title?: ReactNode;
  children?: ReactNode;
  actions?: ReactNode;
  className?: string;
}

export function Card({ title, children, actions, className }: CardProps) {
  return (
    <section className={className ? `card ${className}` : 'card'}>
      {title || actions ? (
        <div className="card-head">
          {title ? <h3>{title}</h3> : <span />}
          {actions ? <div className="card-actions">{actions}</div> : null}
        </div>
      ) : null}
      {/* What became of an action in the card, above its content. */}
      <ToastSlot />
      {children}
    </section>
  );
}
