import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// Page tests in Debian's Chromium driven by playwright-core; each file starts
// its own browser and 127.0.0.1 server, so files run one after the other.
export default defineConfig({
  resolve: { alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) } },
  test: {
    include: ['tests/browser/**/*.test.ts', 'tests/screens/**/*.test.ts', 'tests/real-core/**/*.test.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 240_000,
  },
});
