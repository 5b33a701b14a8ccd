// The timeline's tracks built from the editor's state, and what deleting,
// moving or resizing an item does to that state.
import type { CaptionSegment, OverlayElement } from '@/project/types';
import { round2 } from '@/transcription/segments';
import { packLanes, MIN_ITEM_SEC } from '@/studio/timeline/timeline-math';
import type { TimelineItem, TimelineTrack } from '@/studio/timeline/types';
import { buildStudioFxRows, deleteStudioFxRow, moveStudioFxRow, type FxScene, type TimelineEffectItem } from '@/transitions/placement';
import type { CustomAudioTrack } from './audio-rules';
import type { StudioAudioState } from './save-payload';
import { deleteScene, finite, layoutScenes, sceneSeconds, STUDIO_FPS, type StudioScene } from './scene-rules';

export interface TrackInput {
  scenes: StudioScene[];
  captions: CaptionSegment[];
  audio: StudioAudioState;
  totalSec: number;
  /** The timeline effects (FX items) of the project. */
  effects?: unknown[];
}

const item = (id: string, title: string, start: number, duration: number, params?: TimelineItem['params']): TimelineItem => ({
  id,
  title,
  startTime: round2(start),
  duration: round2(duration),
  endTime: round2(start + duration),
  ...(params ? { params } : {}),
});

function speedOf(s: StudioScene): number {
  return finite(s.video_speed) ?? finite(s.playbackRate) ?? 1;
}

function hasVideo(s: StudioScene): boolean {
  return !!(s.video_url || s.mp4_url || s.local_video_path);
}

/** Items into lanes named "name", "name (2)" …, packed like the text lanes. */
function laned(baseId: string, name: string, type: TimelineTrack['type'], items: TimelineItem[]): TimelineTrack[] {
  const lanes = packLanes(items.map((i) => ({ start: i.startTime, end: i.endTime })));
  const count = Math.max(1, ...lanes.map((l) => l + 1));
  return Array.from({ length: count }, (_, l) => ({
    id: l === 0 ? baseId : `${baseId}_${l + 1}`,
    name: l === 0 ? name : `${name} (${l + 1})`,
    type,
    items: items.filter((_, k) => lanes[k] === l),
  }));
}

export function buildTimelineTracks({ scenes, captions, audio, totalSec, effects = [] }: TrackInput): TimelineTrack[] {
  const placed = layoutScenes(scenes);
  const sceneItems = placed.map((s) => {
    const speed = speedOf(s);
    return item(`media_${s.scene_id}`, `${s.title ?? ''}${speed !== 1 ? ` • ${speed}x` : ''}`, s.start_sec!, s.duration_sec!, speed !== 1 ? { speed } : undefined);
  });
  const elementItems: TimelineItem[] = [];
  for (const s of placed) {
    for (const e of s.elements ?? []) {
      const start = Math.max(0, finite(e.start_sec) ?? 0);
      const end = Math.min(s.duration_sec!, finite(e.end_sec) ?? 99_999);
      elementItems.push(item(`elem_${e.id}`, String(typeof e.content === 'string' ? e.content : e.type ?? 'Element').slice(0, 30), s.start_sec! + start, Math.max(MIN_ITEM_SEC, end - start)));
    }
  }
  elementItems.sort((a, b) => a.startTime - b.startTime);
  const captionItems = captions.map((c, i) => ({
    ...item(`cap_${i}`, String(c.text ?? ''), finite(c.start) ?? 0, Math.max(MIN_ITEM_SEC, (finite(c.end) ?? 0) - (finite(c.start) ?? 0))),
    hasBoldWord: Array.isArray(c.words) && c.words.some((w) => !!(w as { is_bold?: boolean }).is_bold),
  }));
  const fxRows = buildStudioFxRows(placed as FxScene[], effects as TimelineEffectItem[], STUDIO_FPS);
  const fxItems = (trackId: string) => fxRows.filter((r) => r.trackId === trackId).map((r) => item(r.id, r.title, r.startTime, r.duration));
  const fx2 = fxItems('track_fx_1');
  const tracks: TimelineTrack[] = [{ id: 'track_video', name: 'Phân cảnh (Scenes)', type: 'video', items: sceneItems }];
  tracks.push(...laned('track_text', 'Text & Stickers', 'text', elementItems));
  tracks.push({ id: 'track_captions', name: 'Phụ đề (Captions)', type: 'captions', items: captionItems });
  tracks.push({ id: 'track_fx_0', name: 'Hiệu ứng (FX Shaders 1)', type: 'transitions', items: fxItems('track_fx_0') });
  if (fx2.length) tracks.push({ id: 'track_fx_1', name: 'Hiệu ứng (FX Shaders 2)', type: 'effects', items: fx2 });
  tracks.push({ id: 'track_fx_lut', name: 'Bộ Lọc Màu (LUT Filter)', type: 'effects', items: fxItems('track_fx_lut') });
  if (placed.some(hasVideo)) tracks.push({ id: 'track_video_audio', name: 'Âm Thanh Video Gốc', type: 'audio', items: placed.filter(hasVideo).map((s) => item(`audio_video_${s.scene_id}`, '🎬 Video Audio', s.start_sec!, s.duration_sec!)) });
  if (audio.voiceUrl) {
    const d = audio.voiceDurationSec > 0 ? audio.voiceDurationSec : totalSec;
    tracks.push({ id: 'track_voice', name: 'Voice', type: 'audio', items: [item('audio_voice', '🎙️ Voice', audio.voiceStartSec, d)] });
  }
  if (audio.bgmUrl) {
    const d = audio.bgmDurationSec && audio.bgmDurationSec > 0 ? audio.bgmDurationSec : Math.max(MIN_ITEM_SEC, totalSec - audio.bgmStartSec);
    tracks.push({ id: 'track_bgm', name: 'Nhạc Nền (BGM)', type: 'audio', items: [item('audio_bgm', `🎵 ${audio.bgmTitle || 'BGM'}`, audio.bgmStartSec, d)] });
  }
  const extra = [...audio.extraTracks].sort((a, b) => a.start_sec - b.start_sec).map((t) => item(t.id, t.name, t.start_sec, t.duration_sec));
  if (extra.length) tracks.push(...laned('track_extra', 'Audio', 'audio', extra));
  return tracks;
}

export interface EditableState {
  scenes: StudioScene[];
  captions: CaptionSegment[];
  audio: StudioAudioState;
  timelineEffects: unknown[];
}

export type ItemResult = { ok: true; state: EditableState } | { ok: false; message: string };

export function deleteTimelineItem(st: EditableState, id: string): ItemResult {
  const a = st.audio;
  if (id === 'audio_voice' || id === 'track_voice') return { ok: true, state: { ...st, audio: { ...a, voiceUrl: '', voiceDurationSec: 0 } } };
  if (id === 'audio_bgm' || id === 'track_bgm' || id === 'bgm_main') return { ok: true, state: { ...st, audio: { ...a, bgmUrl: '', localBgmPath: '', bgmTitle: '' } } };
  if (a.extraTracks.some((t) => t.id === id)) return { ok: true, state: { ...st, audio: { ...a, extraTracks: a.extraTracks.filter((t) => t.id !== id) } } };
  if (id.startsWith('elem_')) {
    const eid = id.slice(5);
    return { ok: true, state: { ...st, scenes: st.scenes.map((s) => (s.elements?.some((e) => e.id === eid) ? { ...s, elements: s.elements.filter((e) => e.id !== eid) } : s)) } };
  }
  if (id.startsWith('media_')) {
    const r = deleteScene(st.scenes, id.slice(6));
    return r.ok ? { ok: true, state: { ...st, scenes: r.scenes } } : { ok: false, message: 'Video cần có tối thiểu 1 phân cảnh.' };
  }
  if (id.startsWith('fx_')) {
    const fx = deleteStudioFxRow({ scenes: st.scenes as FxScene[], effects: st.timelineEffects as TimelineEffectItem[] }, id);
    return { ok: true, state: { ...st, scenes: fx.scenes as StudioScene[], timelineEffects: fx.effects } };
  }
  if (id.startsWith('cap_')) {
    const i = Number(id.slice(4));
    return { ok: true, state: { ...st, captions: st.captions.filter((_, k) => k !== i) } };
  }
  return { ok: true, state: st };
}

function within(start: number, duration: number, total: number): { start: number; duration: number } {
  const s = Math.min(Math.max(0, start), Math.max(0, total - MIN_ITEM_SEC));
  return { start: round2(s), duration: round2(Math.max(MIN_ITEM_SEC, Math.min(duration, total - s))) };
}

/** A moved or resized item applied to the state. */
export function moveTimelineItem(st: EditableState, id: string, start: number, duration: number, totalSec: number): EditableState {
  if (id.startsWith('media_')) {
    const placed = layoutScenes(st.scenes);
    const i = placed.findIndex((s) => `media_${s.scene_id}` === id);
    if (i < 0) return st;
    const s = placed[i]!;
    const lengthChanged = Math.abs(duration - sceneSeconds(s)) >= 0.08;
    if (!lengthChanged) {
      if (Math.abs(start - s.start_sec!) <= 0.05) return st;
      const mid = start + duration / 2;
      // the scene takes the place of the one under its new middle
      let to = placed.findIndex((o) => mid < o.end_sec!);
      if (to < 0) to = placed.length - 1;
      const others = placed.filter((_, k) => k !== i);
      others.splice(to, 0, s);
      return { ...st, scenes: layoutScenes(others) };
    }
    const d = Math.max(0.5, duration);
    return { ...st, scenes: layoutScenes(placed.map((x, k) => (k === i ? { ...x, duration_sec: d, duration_frames: Math.round(d * 30) } : x))) };
  }
  if (id.startsWith('elem_')) {
    const eid = id.slice(5);
    const placed = layoutScenes(st.scenes);
    return {
      ...st,
      scenes: placed.map((s) => {
        if (!s.elements?.some((e) => e.id === eid)) return s;
        const length = s.duration_sec!;
        const local = Math.min(Math.max(0, start - s.start_sec!), Math.max(0, length - MIN_ITEM_SEC));
        const d = Math.max(MIN_ITEM_SEC, Math.min(duration, length - local));
        return { ...s, elements: s.elements.map((e): OverlayElement => (e.id === eid ? { ...e, start_sec: round2(local), end_sec: round2(local + d) } : e)) };
      }),
    };
  }
  const w = within(start, duration, totalSec);
  const a = st.audio;
  if (id === 'audio_voice') return { ...st, audio: { ...a, voiceStartSec: w.start, voiceDurationSec: w.duration } };
  if (id === 'audio_bgm') return { ...st, audio: { ...a, bgmStartSec: w.start, bgmDurationSec: w.duration } };
  if (a.extraTracks.some((t) => t.id === id)) {
    return { ...st, audio: { ...a, extraTracks: a.extraTracks.map((t): CustomAudioTrack => (t.id === id ? { ...t, start_sec: w.start, duration_sec: w.duration } : t)) } };
  }
  if (id.startsWith('cap_')) {
    const i = Number(id.slice(4));
    return {
      ...st,
      captions: st.captions.map((c, k) => {
        if (k !== i) return c;
        const s0 = finite(c.start) ?? 0;
        const d0 = Math.max(0.001, (finite(c.end) ?? s0) - s0);
        const f = w.duration / d0;
        const words = c.words?.map((wd) => ({ ...wd, start: round2(w.start + ((finite(wd.start) ?? s0) - s0) * f), end: round2(w.start + ((finite(wd.end) ?? s0) - s0) * f) }));
        return { ...c, start: w.start, end: round2(w.start + w.duration), ...(words ? { words } : {}) };
      }),
    };
  }
  if (id.startsWith('fx_')) {
    const fx = moveStudioFxRow({ scenes: layoutScenes(st.scenes) as FxScene[], effects: st.timelineEffects as TimelineEffectItem[] }, id, start, duration, totalSec);
    return fx.effects === st.timelineEffects ? st : { ...st, scenes: fx.scenes as StudioScene[], timelineEffects: fx.effects };
  }
  return st;
}
