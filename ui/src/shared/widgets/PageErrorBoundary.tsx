// Around the page area: a page that throws while drawing shows an error card
// with a way back instead of leaving the window blank. The rest of the layout
// (sidebar, back button) keeps working; a new route builds a new boundary.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { Card } from './Card';

export interface PageErrorTexts {
  message: string;
  back: string;
  home: string;
}

interface Props {
  texts: PageErrorTexts;
  /** Back to the page before, when there is one. */
  onBack?: () => void;
  /** To the dashboard. */
  onHome: () => void;
  children: ReactNode;
}

export class PageErrorBoundary extends Component<Props, { error: Error | null }> {
  override state = { error: null as Error | null };

  static getDerivedStateFromError(error: unknown) {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error(error, info.componentStack);
  }

  override render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    const { texts, onBack, onHome } = this.props;
    return (
      <Card className="page-error">
        <p role="alert">
          <b>{'⚠️ ' + texts.message}</b>
        </p>
        <p className="small muted err-details" dir="auto">
          {error.message}
        </p>
        <div className="form-actions">
          {onBack ? (
            <button type="button" className="btn" onClick={onBack}>
              {texts.back}
            </button>
          ) : null}
          <button type="button" className="btn primary" onClick={onHome}>
            {texts.home}
          </button>
        </div>
      </Card>
    );
  }
}
