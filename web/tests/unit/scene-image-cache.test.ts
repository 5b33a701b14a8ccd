import { describe, expect, it } from 'vitest';
import { cacheSceneImages, replaceUrlsDeep } from '@/desktop';

describe('replaceUrlsDeep', () => {
  it('replaces longest keys first, also in their JSON-escaped form', () => {
    class Opaque {
      url = 'https://a.test/x.png';
    }
    const opaque = new Opaque();
    const value = {
      a: 'https://a.test/x.png?v=2 and https://a.test/x.png',
      code: 'const s = "{\\"u\\":\\"https:\\/\\/a.test\\/x.png\\"}";',
      list: ['https://a.test/x.png', 7, null],
      image_asset_cache: { 'https://a.test/x.png': 'kept' },
      opaque,
    };
    const out = replaceUrlsDeep(value, { 'https://a.test/x.png': 'asset://A', 'https://a.test/x.png?v=2': 'asset://B' });
    expect(out).toEqual({
      a: 'asset://B and asset://A',
      code: 'const s = "{\\"u\\":\\"asset://A\\"}";',
      list: ['asset://A', 7, null],
      image_asset_cache: { 'https://a.test/x.png': 'kept' },
      opaque,
    });
    expect(out.opaque.url).toBe('https://a.test/x.png');
  });
});

describe('cacheSceneImages', () => {
  const scene = {
    image_url: 'https://i.test/1.jpg',
    bg_url: 'https://i.test/1.jpg',
    asset_urls: ['https://i.test/2.png', 'asset://local/x.png'],
    render_spec: { assets: [{ url: 'https://i.test/3.webp' }] },
    financial_spec: {
      assets: [{ url: 'https://i.test/4.png' }],
      brand: { logo_url: 'https://i.test/logo.svg' },
      motion_design: { world: { scenes: [{ spec: { assets: [{ url: 'https://i.test/5.png' }], brand: { logo_url: 'https://i.test/wlogo.png' } } }] } },
    },
    elements: [{ url: 'https://i.test/6.png', pngUrl: 'https://i.test/7.png' }],
    vox_boards: [{ elements: [{ media_url: 'https://i.test/8.gif' }] }],
    code: "img('https://i.test/9.avif?x=1'); fetch(\"https://api.test/data.json\")",
    image_asset_cache: { 'https://old.test/o.png': { asset_url: 'asset://o', local_path: '/o' } },
  };

  it('caches every picture three at a time and points the scene at the cached copies', async () => {
    let running = 0;
    let peak = 0;
    const seen: [string, number][] = [];
    const out = await cacheSceneImages(scene, async (url, index) => {
      seen.push([url, index]);
      running++;
      peak = Math.max(peak, running);
      await new Promise((r) => setTimeout(r, 5));
      running--;
      if (url.endsWith('8.gif')) return { asset_url: url, local_path: '/p' }; // still remote: not cached
      if (url.endsWith('7.png')) throw new Error('offline');
      const name = url.split('/').pop()!;
      return { asset_url: 'asset://localhost/m/' + name, local_path: '/m/' + name };
    });
    expect(seen.map(([u]) => u.replace('https://i.test/', ''))).toEqual([
      '1.jpg', '2.png', '3.webp', '4.png', '5.png', '6.png', '7.png', '8.gif', 'logo.svg', 'wlogo.png', '9.avif?x=1',
    ]);
    expect(seen.map(([, i]) => i)).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
    expect(peak).toBe(3);
    expect(out.image_url).toBe('asset://localhost/m/1.jpg');
    expect(out.financial_spec.motion_design.world.scenes[0]!.spec.brand.logo_url).toBe('asset://localhost/m/wlogo.png');
    expect(out.code).toBe("img('asset://localhost/m/9.avif?x=1'); fetch(\"https://api.test/data.json\")");
    expect(out.missing_image_urls).toEqual(['https://i.test/7.png', 'https://i.test/8.gif']);
    expect(out.image_cache_complete).toBe(false);
    expect(out.image_asset_cache['https://old.test/o.png']).toEqual({ asset_url: 'asset://o', local_path: '/o' });
    expect(out.image_asset_cache['https://i.test/1.jpg']).toEqual({ asset_url: 'asset://localhost/m/1.jpg', local_path: '/m/1.jpg' });
  });
});
