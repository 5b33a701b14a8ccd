import { describe, expect, it } from 'vitest';
import { findConstObject, listSceneAssetSlots, replaceSceneAsset, syncFinancialWorldAssets } from '@/scene-spec';
import { financeSample, sceneSpecSample, stickerWorldSample } from '../../harness/scene-samples';

type Json = Record<string, any>; // eslint-disable-line @typescript-eslint/no-explicit-any

describe('findConstObject', () => {
  it('parses the braces, skipping braces inside strings', () => {
    const code = 'const CONFIG: any = {"a":"x}{\\"y","b":{"c":1}};\nrender();';
    const found = findConstObject(code, 'CONFIG')!;
    expect(found.value).toEqual({ a: 'x}{"y', b: { c: 1 } });
    expect(code.slice(found.start, found.end)).toBe('{"a":"x}{\\"y","b":{"c":1}}');
  });
  it.each([
    ['absent', 'const OTHER = {};'],
    ['unbalanced', 'const CONFIG = {"a": {"b": 1};'],
    ['not JSON', 'const CONFIG = { a: 1 };'],
    ['not an object literal', 'const CONFIG = makeConfig({});'],
  ])('answers null when %s', (_n, code) => expect(findConstObject(code, 'CONFIG')).toBeNull());
});

describe('listSceneAssetSlots', () => {
  it.each<[string, Json, Json[]]>([
    ['financial assets', { financial_spec: financeSample({ assets: [{ id: 'p1', url: 'f1' }, { id: 'p2', url: 'f2' }] }), image_url: 'x' }, [
      { id: 'p1', role: 'hero', url: 'f1', index: 0 },
      { id: 'p2', role: 'context', url: 'f2', index: 1 },
    ]],
    ['the CONFIG assets of the code', { code: 'const CONFIG = {"assets":{"bg":"c1","logo":"","side":"c2"}};', asset_urls: ['z'] }, [
      { id: 'bg', role: 'hero', url: 'c1', index: 0 },
      { id: 'side', role: 'context', url: 'c2', index: 1 },
    ]],
    ['the SceneSpec assets', { render_spec: { assets: [{ id: 'h', url: 's1', role: 'HERO' }, { url: '' }, { url: 's3' }] } }, [
      { id: 'h', role: 'hero', url: 's1', index: 0 },
      { id: 'asset_2', role: 'context', url: 's3', index: 2 },
    ]],
    ['the DATA elements', { code: 'const DATA = {"elements":[{"url":"d1"},{"id":"e","url":"d2"}]};' }, [
      { id: 'asset_0', role: 'hero', url: 'd1', index: 0 },
      { id: 'e', role: 'context', url: 'd2', index: 1 },
    ]],
    ['asset_urls', { asset_urls: ['a1', 'a2'], elements: [{ url: 'e1' }] }, [
      { id: 'asset_0', role: 'hero', url: 'a1', index: 0 },
      { id: 'asset_1', role: 'context', url: 'a2', index: 1 },
    ]],
    ['element pictures', { elements: [{ pngUrl: 'p1' }, { text: 'no picture' }, { url: 'u3' }] }, [
      { id: 'asset_0', role: 'hero', url: 'p1', index: 0 },
      { id: 'asset_1', role: 'context', url: 'u3', index: 1 },
    ]],
    ['the generated picture', { generated_image_url: 'g', bg_url: 'b' }, [{ id: 'asset_0', role: 'hero', url: 'g', index: 0 }]],
    ['nothing', {}, []],
  ])('from %s', (_n, scene, slots) => expect(listSceneAssetSlots(scene)).toEqual(slots));
});

describe('replaceSceneAsset', () => {
  it('replaces a DATA element in the code and in every record that holds the first picture', () => {
    const code = 'const DATA = {"elements":[{"id":"a","url":"old1"},{"id":"b","url":"old2"}]};\nexport default 1;';
    const spec = sceneSpecSample({ assets: [{ id: 'a', url: 'old1', role: 'hero' }] });
    const scene = {
      code,
      render_spec: spec,
      elements: [{ url: 'old1', pngUrl: 'old1' }, { url: 'old2' }],
      vox_boards: [{ elements: [{ media_url: 'old1', url: 'old1' }] }],
      image_url: 'old1',
      video_url: 'v.mp4',
    };
    const out = replaceSceneAsset(scene, 'new "1"', '/m/new.png', 'a') as Json;
    expect(findConstObject(out.code, 'DATA')!.value).toEqual({ elements: [{ id: 'a', url: 'new "1"' }, { id: 'b', url: 'old2' }] });
    expect(out.code.endsWith('\nexport default 1;')).toBe(true);
    expect(out.asset_urls).toEqual(['new "1"']);
    expect(out.elements[0]).toEqual({ url: 'new "1"', pngUrl: 'new "1"', local_path: '/m/new.png' });
    expect(out.vox_boards[0].elements[0]).toEqual({ media_url: 'new "1"', url: 'new "1"', local_path: '/m/new.png' });
    expect(out.render_spec.assets[0].url).toBe('new "1"');
    expect(out.render_spec.identity.spec_revision).toBe(2);
    for (const f of ['image_url', 'bg_url', 'thumbnail_url', 'cover_image_url', 'generated_image_url']) expect(out[f]).toBe('new "1"');
    expect(out.local_image_path).toBe('/m/new.png');
    expect(out.video_url).toBe('v.mp4'); // kept: the scene has code
    expect(scene.elements[0]!.url).toBe('old1');
  });

  it('replaces a CONFIG entry, a URL text in the code, and clears the video of a scene without code', () => {
    const config = replaceSceneAsset({ code: 'const CONFIG = {"assets":{"bg":"x","side":"y"}};' }, 'n', null, 'side') as Json;
    expect(findConstObject(config.code, 'CONFIG')!.value).toEqual({ assets: { bg: 'x', side: 'n' } });
    expect(config.asset_urls).toEqual(['x', 'n']);
    expect(config.image_url).toBeUndefined();
    const text = replaceSceneAsset({ code: 'img("https://a/1.png"); img("https://a/2.png")', asset_urls: ['https://a/1.png', 'https://a/2.png'] }, 'https://b/"q".png', null, 'asset_1') as Json;
    expect(text.code).toBe('img("https://a/1.png"); img("https://b/\\"q\\".png")');
    const plain = replaceSceneAsset({ image_url: 'i', video_url: 'v', mp4_url: 'm', local_video_path: 'l' }, 'n', '/p') as Json;
    expect(plain).toMatchObject({ image_url: 'n', asset_urls: ['n'], local_media_path: '/p' });
    expect(plain).not.toHaveProperty('video_url');
    expect(plain).not.toHaveProperty('mp4_url');
    expect(plain).not.toHaveProperty('local_video_path');
  });

  it('replaces a financial slot and mirrors the first one', () => {
    const scene = { financial_spec: financeSample({ assets: [{ id: 'p1', url: 'a' }, { id: 'p2', url: 'b' }] }) };
    const second = replaceSceneAsset(scene, 'n', '/n', 'p2') as Json;
    expect(second.financial_spec.assets).toEqual([{ id: 'p1', url: 'a' }, { id: 'p2', url: 'n' }]);
    expect(second.asset_urls).toEqual(['a', 'n']);
    expect(second.image_url).toBeUndefined();
    const first = replaceSceneAsset(scene, 'n', '/n') as Json;
    expect(first).toMatchObject({ image_url: 'n', local_image_path: '/n', local_media_path: '/n', asset_urls: ['n', 'b'] });
  });

  it.each<[string, Json, string | undefined, string]>([
    ['an unknown financial slot', { financial_spec: financeSample() }, 'zz', 'Scene Finance không có slot ảnh này.'],
    ['a slot that is gone', { asset_urls: ['a'] }, 'asset_5', 'Ảnh đã thay đổi. Hãy chọn lại ảnh của scene.'],
    ['a URL the code shares between pictures', { code: 'draw("https://a/x.png")', asset_urls: ['https://a/x.png', 'https://a/x.png'] }, 'asset_1', 'Code cũ dùng chung URL cho nhiều ảnh; cần tạo lại scene trước khi thay riêng.'],
    ['code that does not hold the picture', { code: 'export default 1;', image_url: 'https://a/x.png' }, undefined, 'Chưa tìm được vị trí ảnh trong code scene; chưa thay ảnh để tránh lệch preview và export.'],
  ])('refuses %s', (_n, scene, slot, text) => {
    expect(() => replaceSceneAsset(scene, 'n', null, slot)).toThrow(text);
  });
});

describe('syncFinancialWorldAssets', () => {
  it('gives each world page the pictures of the scene with its index', () => {
    const world = { financial_spec: stickerWorldSample() };
    const page2 = { financial_spec: financeSample({ index: 2, assets: [{ id: 'q', url: 'two' }] }) };
    const [synced, other] = syncFinancialWorldAssets([world, page2]) as Json[];
    const pages = synced!.financial_spec.motion_design.world.scenes;
    expect(pages[0].spec.assets).toEqual([]); // index 1 is the world scene itself, with no pictures
    expect(pages[1].spec.assets).toEqual([{ id: 'q', url: 'two' }]);
    expect(other).toBe(page2);
    expect(world.financial_spec.motion_design.world.scenes[1].spec.assets).toEqual([]);
  });
});
