import { describe, expect, it } from 'vitest';
import { resolveMediaSrc } from '@/playback/media-src';
import { installFakeShell } from '../fake-shell';

describe('resolveMediaSrc', () => {
  const table: [unknown, string, string][] = [
    [undefined, '', ''],
    [42, '', ''],
    ['  ', '', ''],
    ['undefined', '', ''],
    ['null', '', ''],
    ['#', '', ''],
    ['/', '', ''],
    ['about:blank', '', ''],
    ['vantrel://localhost/index.html?tab=video', '', ''],
    ['https://x.test/a.mp3?user=1&projectId=7', '', ''],
    ['blob:vantrel://localhost/1f2e', 'blob:vantrel://localhost/1f2e', 'blob:vantrel://localhost/1f2e'],
    ['data:audio/wav;base64,AAAA', 'data:audio/wav;base64,AAAA', 'data:audio/wav;base64,AAAA'],
    ['https://cdn.test/v.mp4', 'https://cdn.test/v.mp4', 'https://cdn.test/v.mp4'],
    // asset URLs of disk files stay as they are
    ['asset://localhost/%2Ftmp%2Fa%20b.mp3', 'asset://localhost/%2Ftmp%2Fa%20b.mp3', 'asset://localhost/%2Ftmp%2Fa%20b.mp3'],
    ['http://asset.localhost/%2FUsers%2Fme%2Fv.mp4', 'http://asset.localhost/%2FUsers%2Fme%2Fv.mp4', 'http://asset.localhost/%2FUsers%2Fme%2Fv.mp4'],
    // others lose their scheme and become page paths
    ['asset://localhost/music%2Fsong.mp3', '/music/song.mp3', '/music/song.mp3'],
    ['asset://localhost/bad%E0%A4%A', '/bad%E0%A4%A', '/bad%E0%A4%A'],
    // disk paths become asset URLs in the shell, stay paths outside it
    ['/tmp/voice 1.wav', '/tmp/voice 1.wav', 'asset://localhost/%2Ftmp%2Fvoice%201.wav'],
    ['file:///Users/me/a.mp3', 'file:///Users/me/a.mp3', 'file:///Users/me/a.mp3'],
    ['sounds/click.mp3', '/sounds/click.mp3', '/sounds/click.mp3'],
    ['/music/bg.mp3', '/music/bg.mp3', '/music/bg.mp3'],
  ];
  it.each(table)('%j → %j (browser), %j (desktop)', (input, browser, desktop) => {
    expect(resolveMediaSrc(input)).toBe(browser);
    installFakeShell({});
    expect(resolveMediaSrc(input)).toBe(desktop);
  });
});
