import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

// Every test file runs under two time zones: one with daylight saving
// (Paris) and one whose offset changes around Ramadan (Casablanca).
const zones = ['Europe/Paris', 'Africa/Casablanca'];

export default defineConfig({
  plugins: [react()],
  base: '/',
  build: {
    outDir: 'dist',
    assetsInlineLimit: 0,
  },
  test: {
    projects: zones.map((zone) => ({
      extends: true,
      test: {
        name: zone,
        include: ['src/**/*.test.{ts,tsx}'],
        setupFiles: ['src/test/setup.ts'],
        env: { TZ: zone },
      },
    })),
  },
});
