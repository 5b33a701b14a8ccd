import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DesktopLogger, redactSecrets } from '@/desktop';
import { installFakeShell } from './fake-shell';

const jwt = 'eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxMjMifQ.c2lnbmF0dXJl';

describe('console mirror', () => {
  let restore: () => void;
  let printed: unknown[][];
  beforeEach(() => {
    printed = [];
    for (const m of ['log', 'info', 'debug', 'warn', 'error'] as const)
      vi.spyOn(console, m).mockImplementation((...a: unknown[]) => void printed.push(a));
  });
  afterEach(() => restore?.());

  it('mirrors each line with its level; objects as JSON, errors as their stack', async () => {
    const shell = installFakeShell({ log_to_file: null });
    restore = DesktopLogger.install();
    const err = new Error('bad');
    console.log('a', 1, { b: [2] }, null, undefined);
    console.debug('d');
    console.warn(err);
    console.error('e');
    console.info('i');
    expect(shell.calls.map((c) => c.args.message)).toEqual([
      '[INFO] [DesktopLogger] 🚀 Logger initialized. Streaming logs to Terminal stdout & ~/fennick_debug.log',
      '[INFO] a 1 {"b":[2]} null undefined',
      '[DEBUG] d',
      '[WARN] ' + err.stack,
      '[ERROR] e',
      '[INFO] i',
    ]);
    expect(printed.at(-1)).toEqual(['i']);
  });

  it('skips a line that cannot be mirrored, but still prints it', () => {
    const shell = installFakeShell({ log_to_file: () => Promise.reject('closed') });
    restore = DesktopLogger.install();
    const circular: Record<string, unknown> = { name: 'x' };
    circular.self = circular;
    expect(() => console.log('loop', circular)).not.toThrow();
    console.log('after');
    expect(printed.slice(-2)).toEqual([['loop', circular], ['after']]);
    expect(shell.calls.map((c) => c.args.message)).not.toContainEqual(expect.stringContaining('loop'));
    expect(shell.calls.at(-1)?.args.message).toBe('[INFO] after');
  });

  it('installs once and mirrors nothing without the shell object', () => {
    restore = DesktopLogger.install();
    const again = DesktopLogger.install();
    expect(again).toBe(restore);
    const shell = installFakeShell({ log_to_file: null });
    (window as unknown as Record<string, unknown>).__VANTREL_INTERNALS__ = undefined;
    console.log('quiet');
    expect(shell.calls).toEqual([]);
  });

  it('masks secrets in the mirrored text', () => {
    const shell = installFakeShell({ log_to_file: null });
    restore = DesktopLogger.install();
    console.log('headers', { Authorization: 'Bearer abc.def-123' }, 'id_token=' + jwt);
    const message = String(shell.calls.at(-1)?.args.message);
    expect(message).toBe('[INFO] headers {"Authorization":"[REDACTED]"} id_token=[REDACTED]');
  });
});

describe('redactSecrets', () => {
  it.each([
    ['Authorization: Bearer ya29.a0AfH6SMB-xyz', 'Authorization: Bearer [REDACTED]'],
    ['{"id_token":"' + jwt + '","name":"An"}', '{"id_token":"[REDACTED]","name":"An"}'],
    ['{"accessToken": "tok\\"en", "refresh_token":"1//0gx"}', '{"accessToken": "[REDACTED]", "refresh_token":"[REDACTED]"}'],
    ['GET /search?q=cat&key=12345-abcdef&page=2', 'GET /search?q=cat&key=[REDACTED]&page=2'],
    ['url https://x.test/cb?access_token=abc#top', 'url https://x.test/cb?access_token=[REDACTED]#top'],
    ['api_key: AIzaSyA1234567890abcdefghijklmnopqrstu', 'api_key: [REDACTED]'],
    ['key AIzaSyA1234567890abcdefghijklmnopqrstu used', 'key [REDACTED] used'],
    ['{"x-api-key":"sk-ant-abcdefghijklmnop1234"}', '{"x-api-key":"[REDACTED]"}'],
    ['raw jwt ' + jwt + ' end', 'raw jwt [REDACTED] end'],
    ['bridge token=3f2a9c token_count=5', 'bridge token=[REDACTED] token_count=5'],
    ['max_tokens: 100, tokenizer ok, key: "scene_1"', 'max_tokens: 100, tokenizer ok, key: "scene_1"'],
  ])('%s', (input, want) => {
    expect(redactSecrets(input)).toBe(want);
  });
});
