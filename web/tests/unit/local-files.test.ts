import { describe, expect, it } from 'vitest';
import { assetUrlToPath, isLocalDiskPath, stripAssetScheme } from '@/desktop';

describe('stripAssetScheme', () => {
  it.each([
    [undefined, ''],
    [42, ''],
    ['', ''],
    // the shell encodes the whole path, so its own "/" follows the prefix's (harmless on POSIX)
    ['asset://localhost/%2FUsers%2Fa%20b%2Fc.mp4', '//Users/a b/c.mp4'],
    ['asset://localhost/Users/a%20b/c.mp4', '/Users/a b/c.mp4'],
    ['asset://localhost', '/'],
    ['http://asset.localhost/Users/a/c.mp4', '/Users/a/c.mp4'],
    ['asset://Users/a.mp4', '/Users/a.mp4'],
    ['file:///tmp/a.mp4', '/tmp/a.mp4'],
    ['/Users/a/100%.mp4', '/Users/a/100%.mp4'],
  ])('%s → %s', (input, want) => {
    expect(stripAssetScheme(input)).toBe(want);
  });
});

describe('isLocalDiskPath', () => {
  it.each([
    ['/Users/a/b.mp4', true],
    ['  /tmp/x.wav ', true],
    ['/home/u/v.mp4', true],
    ['C:\\Videos\\a.mp4', true],
    ['d:/a.mp4', true],
    ['/etc/passwd', false],
    ['videos/a.mp4', false],
    ['/', false],
    ['null', false],
    ['#', false],
    ['HTTPS://example.com/Users/a.mp4', false],
    ['blob:http://x/1', false],
    ['data:video/mp4;base64,AA', false],
    ['vantrel://localhost/Users/a', false],
    [null, false],
  ])('%s → %s', (input, want) => {
    expect(isLocalDiskPath(input)).toBe(want);
  });
});

describe('assetUrlToPath', () => {
  it.each([
    ['asset://localhost/' + encodeURIComponent('/Users/an/Phim ảnh/clip #1.mp4'), '/Users/an/Phim ảnh/clip #1.mp4'],
    ['file:///tmp/clip.mp4', '/tmp/clip.mp4'],
    ['https://asset.localhost/Users/a/b.png', '/Users/a/b.png'],
    ['http://asset.localhost/%2Fvar%2Ffolders%2Fx.png', '/var/folders/x.png'],
    ['vantrel://localhost/private/tmp/x.mp4', '/private/tmp/x.mp4'],
    ['asset://localhost/%2FC%3A%5Cclips%5Ca.mp4', 'C:\\clips\\a.mp4'],
    ['/Users/a/b.mp4', '/Users/a/b.mp4'],
    // a bad escape skips that prefix only
    ['asset://localhost/%E0%A4%A/Users/a', null],
    ['https://example.com/Users/a.mp4', null],
    ['asset://localhost/etc/passwd', null],
    [undefined, null],
  ])('%s → %s', (input, want) => {
    expect(assetUrlToPath(input)).toBe(want);
  });
});
