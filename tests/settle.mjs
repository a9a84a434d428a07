// Waits until a check on what another process brings about holds: the page, the
// window, a file or a server. Shared by the browser and the window tests.
import { setTimeout as sleep } from 'node:timers/promises';

/**
 * How long a wait may last before the run counts as stuck. Only a stuck run
 * reaches it: a busy two-core machine can take many seconds for one step, and
 * a healthy run must still pass there.
 */
export const STUCK_MS = 120_000;

/**
 * Runs `check` (sync or async) until it returns without throwing, and gives
 * what it returned. When it still throws after `timeout` ms, throws its last
 * error, so a failure reads as the assertion that never held. The bound only
 * stops a stuck run; nothing is asserted about how long the wait took.
 */
export async function eventually(check, { timeout = STUCK_MS, interval = 50 } = {}) {
  const end = performance.now() + timeout;
  for (;;) {
    try {
      return await check();
    } catch (error) {
      if (performance.now() >= end) throw error;
    }
    await sleep(interval);
  }
}
