// The site client's one error: its message and its `code` are the same short
// code; `details` keeps the technical text behind it, shown small under the message.
export class SiteError extends Error {
  readonly code: string;
  readonly details: string | null;
  constructor(code: string, details: string | null = null) {
    super(code);
    this.name = 'SiteError';
    this.code = code;
    this.details = details;
  }
}
