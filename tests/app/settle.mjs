// Waits for a condition that another process brings about, without timing assertions.

/** Polls `read` until `done(value)` holds or the attempts run out; gives the last value. */
export async function settle(read, done, attempts = 100) {
  let value;
  for (let i = 0; i < attempts; ++i) {
    try {
      value = read();
      if (done(value)) return value;
    } catch {
      // the other side has not caught up yet
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  return value;
}
