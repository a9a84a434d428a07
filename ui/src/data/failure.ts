// The text of a failure of any kind: the message of an Error or of an object
// that carries one (the host rejects with those), else the value as text.

import { HostFailure, type FailureParts } from '../host/hostFailure';

/** The parts a host failure was told in, or null. */
export function failureParts(error: unknown): FailureParts | null {
  return error instanceof HostFailure ? error.parts : null;
}

export function failureMessage(error: unknown): string {
  if (error !== null && typeof error === 'object' && 'message' in error) return String(error.message);
  return String(error);
}
