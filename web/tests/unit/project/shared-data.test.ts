// Records scenes share (a song's analysis and lyrics): one stored copy, one
// object in memory, and documents holding a copy per scene still read back.
import { describe, expect, it } from 'vitest';
import { cloneDoc } from '@/project/clone';
import { packSharedSceneData, unpackSharedSceneData } from '@/project/shared';
import type { MotionProject } from '@/project';

const songA = { duration: 600, env: { kick: [0.1, 0.5, 1] } };
const songB = { duration: 90, env: { kick: [0.2] } };
const lyrics = { lines: [{ text: 'xin chào' }] };

describe('scene records shared by many scenes', () => {
  it('stores each distinct record once, scenes naming their entry, and reads back one object per record', () => {
    const doc: MotionProject = {
      project_id: 'p',
      scenes: [
        { scene_id: 1, audio_analysis: songA, lyrics_data: lyrics },
        { scene_id: 2, audio_analysis: songA, lyrics_data: lyrics },
        // a copy with the same data shares the entry
        { scene_id: 3, audio_analysis: JSON.parse(JSON.stringify(songA)) },
        { scene_id: 4, audio_analysis: songB },
        { scene_id: 5, title: 'plain' },
      ],
    };
    const stored = JSON.parse(JSON.stringify(packSharedSceneData(cloneDoc(doc)))) as MotionProject;
    expect(stored.scene_shared_data).toEqual({ audio_analysis: [songA, songB], lyrics_data: [lyrics] });
    expect(stored.scenes!.map((s) => s.shared_refs ?? null)).toEqual([{ audio_analysis: 0, lyrics_data: 0 }, { audio_analysis: 0, lyrics_data: 0 }, { audio_analysis: 0 }, { audio_analysis: 1 }, null]);
    expect(stored.scenes!.some((s) => 'audio_analysis' in s || 'lyrics_data' in s)).toBe(false);
    // the caller's document is left alone
    expect(doc.scenes![0]!.audio_analysis).toBe(songA);

    const back = unpackSharedSceneData(stored);
    const s = back.scenes!;
    expect('scene_shared_data' in back).toBe(false);
    expect(s.some((x) => 'shared_refs' in x)).toBe(false);
    expect([s[0]!.audio_analysis === s[1]!.audio_analysis, s[1]!.audio_analysis === s[2]!.audio_analysis, s[0]!.lyrics_data === s[1]!.lyrics_data]).toEqual([true, true, true]);
    expect([s[0]!.audio_analysis, s[3]!.audio_analysis, s[2]!.lyrics_data, s[4]]).toEqual([songA, songB, undefined, { scene_id: 5, title: 'plain' }]);
  });

  it('reads a copy per scene as one object, and a stored entry that is missing as no record', () => {
    const old = JSON.parse(JSON.stringify({ project_id: 'p', scenes: [{ audio_analysis: songA }, { audio_analysis: songA }, { audio_analysis: songB }] })) as MotionProject;
    const s = unpackSharedSceneData(old).scenes!;
    expect([s[0]!.audio_analysis === s[1]!.audio_analysis, s[0]!.audio_analysis === s[2]!.audio_analysis]).toEqual([true, false]);
    // the trimmed browser copy leaves a long song's records out
    const trimmed = unpackSharedSceneData({ project_id: 'p', scenes: [{ scene_id: 1, shared_refs: { audio_analysis: 0 } }] });
    expect(trimmed.scenes).toEqual([{ scene_id: 1 }]);
  });

  it('copies an object reached twice once', () => {
    const shared = { a: [1, 2] };
    const copy = cloneDoc({ x: shared, y: [shared] });
    expect(copy.x).not.toBe(shared);
    expect(copy.y[0]).toBe(copy.x);
    expect(copy).toEqual({ x: shared, y: [shared] });
  });
});
