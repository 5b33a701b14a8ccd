import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// Page benchmarks in Chromium (not part of `make test`); they print their figures.
export default defineConfig({
  resolve: { alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) } },
  test: {
    include: ['bench/**/*.bench-run.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 120_000,
    hookTimeout: 240_000,
  },
});
