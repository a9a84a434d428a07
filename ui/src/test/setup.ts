// Test set-up: waits on the page end a stuck case, not a slow one.
import { configure } from '@testing-library/react';

// findBy… and waitFor give up after one second by default: a busy two-core machine can
// take longer than that for a page over sql.js, and a healthy case must still pass there.
configure({ asyncUtilTimeout: 60_000 });
