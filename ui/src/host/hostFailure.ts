// A host failure told in parts besides its sentence: what failed, the path it
// names and the system's own reason, so the page words it without cutting the
// sentence apart. A failure without parts still rejects with its text alone.

export interface FailureParts {
  /** What failed, as the page's words know it ("restore_no_copy"). */
  code: string;
  path: string;
  /** The system's own words for the cause. */
  reason: string;
}

export class HostFailure extends Error {
  constructor(
    message: string,
    readonly parts: FailureParts,
  ) {
    super(message);
    this.name = 'HostFailure';
  }
}

/** The parts of the header the host sends with such a failure, or null when they cannot be read. */
export function readParts(header: string | null): FailureParts | null {
  if (!header) return null;
  try {
    const value: unknown = JSON.parse(header);
    if (value === null || typeof value !== 'object') return null;
    const { code, path, reason } = value as Record<string, unknown>;
    return typeof code === 'string' && typeof path === 'string' && typeof reason === 'string' ? { code, path, reason } : null;
  } catch {
    return null;
  }
}
