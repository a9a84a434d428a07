import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

// Every test file runs under Paris, a zone with daylight saving. The files
// whose results depend on the local calendar run again under Casablanca, whose
// offset changes around Ramadan: list a new test file here when it does.
const dateTests = [
  'src/data/dates.test.ts',
  'src/events/events.test.tsx',
  'src/data/zone.test.ts',
  'src/data/animals.test.ts',
  'src/data/births.test.ts',
  'src/data/eweAssessment.test.ts',
  'src/data/feed.test.ts',
  'src/data/figures.test.ts',
  'src/data/money.test.ts',
  'src/data/repository.test.ts',
  'src/data/rules.test.ts',
  'src/data/treatments.test.ts',
  'src/shared/i18n/format.test.ts',
  'src/sync/sync.test.ts',
];
const zones = [
  { zone: 'Europe/Paris', include: ['src/**/*.test.{ts,tsx}'] },
  { zone: 'Africa/Casablanca', include: dateTests },
];

export default defineConfig({
  plugins: [react()],
  base: '/',
  build: {
    outDir: 'dist',
    assetsInlineLimit: 0,
  },
  test: {
    // A case waits on SQLite in WebAssembly; on a loaded machine the default
    // five seconds cut off cases that are only slow, not stuck.
    testTimeout: 30_000,
    projects: zones.map(({ zone, include }) => ({
      extends: true,
      test: {
        name: zone,
        include,
        setupFiles: ['src/test/setup.ts'],
        env: { TZ: zone },
      },
    })),
  },
});
