import react from '@vitejs/plugin-react';
import { defineConfig, type Plugin } from 'vitest/config';
import { HOST_TEXTS_FILE, hostTexts } from './src/app/textsForHost.ts';

// The desktop program's own texts go out with the build, from the same dictionaries.
const hostTextsFile: Plugin = {
  name: 'harvel-host-texts',
  apply: 'build',
  generateBundle() {
    this.emitFile({ type: 'asset', fileName: HOST_TEXTS_FILE, source: JSON.stringify(hostTexts()) });
  },
};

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
const zones: { zone: string; include: string[]; lang?: string }[] = [
  { zone: 'Europe/Paris', include: ['src/**/*.test.{ts,tsx}'] },
  { zone: 'Africa/Casablanca', include: dateTests },
  // Names fold alike whatever the system's locale: once more under one with its own casing.
  { zone: 'Europe/Istanbul', include: ['src/data/nameFold.test.ts'], lang: 'tr_TR.UTF-8' },
];

export default defineConfig({
  plugins: [react(), hostTextsFile],
  base: '/',
  build: {
    outDir: 'dist',
    assetsInlineLimit: 0,
    // The page is served from inside the executable, never over a network: one script of
    // about 1.1 MB costs no download, so splitting it would buy nothing. The bound still
    // warns should the bundle grow by half.
    chunkSizeWarningLimit: 1600,
  },
  test: {
    // A case waits on SQLite in WebAssembly; on a loaded machine the default
    // bounds cut off cases that are only slow, not stuck.
    testTimeout: 180_000,
    hookTimeout: 180_000,
    projects: zones.map(({ zone, include, lang }) => ({
      extends: true,
      test: {
        name: zone,
        include,
        setupFiles: ['src/test/setup.ts'],
        env: lang ? { TZ: zone, LANG: lang, LC_ALL: lang } : { TZ: zone },
      },
    })),
  },
});
