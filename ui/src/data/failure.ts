// The text of a failure of any kind: the message of an Error or of an object
// that carries one (the host rejects with those), else the value as text.

export function failureMessage(error: unknown): string {
  if (error !== null && typeof error === 'object' && 'message' in error) return String(error.message);
  return String(error);
}
