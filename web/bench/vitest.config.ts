import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// Page benchmarks in Debian's Chromium (not part of `make test`).
export default defineConfig({
  root: fileURLToPath(new URL('..', import.meta.url)),
  resolve: { alias: { '@': fileURLToPath(new URL('../src', import.meta.url)) } },
  test: { include: ['bench/**/*.bench.test.ts'], environment: 'node', fileParallelism: false, testTimeout: 600_000, hookTimeout: 240_000 },
});
