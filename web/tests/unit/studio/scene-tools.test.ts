// Rules of the studio's scene and cloud tools: where a new scene goes, a
// library item's length, which scenes refuse a video, what the audio
// processing is sent, the pictures a redesign answers and what a saved
// template sets.
import { describe, expect, it } from 'vitest';
import { definesDataBlock, insertIndex, libraryScene } from '@/studio/editor/scene-media';
import { redesignedImages } from '@/studio/editor/StudioCloudTools';
import { optimizeInput } from '@/studio/editor/useStudioAudioHandlers';
import { templateFields, withTemplateLayouts } from '@/studio/editor/user-template';

describe('scene tools', () => {
  it.each([
    [3, 1, 'before', 1],
    [3, 1, 'after', 2],
    [3, 1, 'end', 3],
    [3, -1, 'before', 3],
  ] as const)('of %i scenes with the active one at %i, %s inserts at %i', (count, active, position, at) => {
    expect(insertIndex(count, active, position)).toBe(at);
  });

  it.each([
    [{ url: '/a.png', kind: 'image' as const }, 4],
    [{ url: '/a.mp4', kind: 'video' as const, durationSec: 7.5 }, 7.5],
    [{ url: '/a.mp4', kind: 'video' as const, durationSec: 0.3 }, 1],
    [{ url: '/a.mp4', kind: 'video' as const }, 1],
  ])('a library item %j plays %s s', (item, seconds) => {
    expect(libraryScene(item).seconds).toBe(seconds);
  });

  it.each([
    ['const DATA = { a: 1 };', true],
    ['const DATA: any = {};', true],
    ['const METADATA = {};', false],
    [undefined, false],
  ])('code %j defines a data block: %s', (code, yes) => {
    expect(definesDataBlock(code)).toBe(yes);
  });

  it('nothing to process without a video or an audio; a cloud address goes as it is', async () => {
    expect(await optimizeInput([{ scene_id: 1 }], 1, '')).toBeNull();
    expect(await optimizeInput([{ scene_id: 1 }], 1, 'https://cdn.example/v.mp3')).toEqual({ audio_url: 'https://cdn.example/v.mp3' });
  });

  it.each([
    [{ images: ['/a.png', { url: '/b.png' }] }, ['/a.png', '/b.png']],
    [{ image_urls: ['/a.png'], image_url: '/a.png' }, ['/a.png']],
    [{ new_image_url: '/c.png' }, ['/c.png']],
    [{ success: true }, []],
  ])('a redesign answer %j gives %j', (answer, urls) => {
    expect(redesignedImages(answer)).toEqual(urls);
  });

  it('a template sets the look and the scenes’ layout fields by position', () => {
    const t = { name: 'T', visual_style: 'whiteboard', aspect_ratio: '1:1', bg_color: '', caption_text_color: '#FFF', captions_config: { trans_caption_font_size: 18 }, scenes: [{ video_pos_x: 5, title: 'x' }, {}] };
    expect(templateFields(t)).toEqual({ visual_style: 'whiteboard', aspect_ratio: '1:1', caption_text_color: '#FFF', trans_caption_font_size: 18 });
    const scenes = [{ scene_id: 1, title: 'A' }, { scene_id: 2 }, { scene_id: 3 }];
    expect(withTemplateLayouts(scenes, t)).toEqual([{ scene_id: 1, title: 'A', video_pos_x: 5 }, { scene_id: 2 }, { scene_id: 3 }]);
  });
});
