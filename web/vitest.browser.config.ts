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
    // bounds for a busy machine (a load of 30 to 40 on 8 cores): what a test waits for is a condition
    testTimeout: 180_000,
    hookTimeout: 600_000,
    // a polled condition gets the same room (the default second runs out under load)
    expect: { poll: { timeout: 60_000 } },
  },
});
