// What each change of the captions panel writes, in the editor and mirrored
// to the cloud project (mirror failures never block an edit).
import { fennickService } from '@/cloud/service';
import type { ScenePatch, StudioScene } from '../inspector/types';

export interface CaptionContext {
  projectId?: string;
  subtitleMode?: string;
  scenes: StudioScene[];
  activeSceneId?: unknown;
  /** Editor caption state by project field name. */
  onChange: (fields: Record<string, unknown>) => void;
  /** `sceneId` null writes every scene. */
  onUpdateScene: (sceneId: unknown, patch: ScenePatch) => void;
  mirror?: (projectId: string, fields: Record<string, unknown>) => Promise<unknown>;
}

export interface CaptionWrites {
  segments: (segments: unknown[]) => void;
  preset: (id: string) => void;
  showSubtitles: (on: boolean) => void;
  /** subs_pos_y, trans_subs_pos_y, caption_font_size, … under their own names. */
  field: (name: string, value: unknown) => void;
  saveBothTracks: (original: unknown[], translated: unknown[], mode?: string) => void;
  /** source_badge_text, ticker_text, source_badge_pos_x, source_badge_pos_y, caption_pos_y: written to every scene. */
  news: (name: string, value: unknown) => void;
  newsBadge: (on: boolean) => void;
  transcript: (text: string) => void;
}

export function captionWrites(c: CaptionContext): CaptionWrites {
  const mirror = (fields: Record<string, unknown>) => {
    if (!c.projectId) return;
    void (c.mirror ?? ((id, f) => fennickService.updateProject(id, f)))(c.projectId, fields).catch(() => undefined);
  };
  const both = (fields: Record<string, unknown>) => {
    c.onChange(fields);
    mirror(fields);
  };
  return {
    segments(segments) {
      const f: Record<string, unknown> = { caption_segments: segments, whisper_segments: segments };
      f[c.subtitleMode === 'translated' ? 'whisper_translated_segments' : 'whisper_original_segments'] = segments;
      both(f);
    },
    preset: (id) => both({ caption_preset_style: id }),
    showSubtitles(on) {
      const f: Record<string, unknown> = { show_whisper_subs: on };
      if (on && (!c.subtitleMode || c.subtitleMode === 'off')) Object.assign(f, { subtitle_mode: 'original', whisper_active_mode: 'original' });
      both(f);
    },
    field: (name, value) => both({ [name]: value }),
    saveBothTracks(original, translated, mode) {
      const m = mode || c.subtitleMode || 'bilingual';
      const shown = (mode || c.subtitleMode) === 'translated' ? translated : original;
      c.onChange({ whisper_original_segments: original, whisper_translated_segments: translated, whisper_segments: shown, caption_segments: shown, subtitle_mode: m });
      const first = c.scenes[0];
      const firstPatch = { whisper_original_segments: original, whisper_translated_segments: translated, whisper_segments: shown, subtitle_mode: m };
      if (first) c.onUpdateScene(first.scene_id, firstPatch);
      mirror({ ...firstPatch, caption_segments: shown, scenes: c.scenes.map((s, i) => (i === 0 ? { ...s, ...firstPatch } : s)) });
    },
    news(name, value) {
      c.onUpdateScene(null, { [name]: value });
      if (name === 'source_badge_text' || name === 'ticker_text') mirror({ scenes: c.scenes.map((s) => ({ ...s, [name]: value })) });
    },
    newsBadge(on) {
      const patch = { show_news_badge: on, show_news_ticker: on, hide_news_badge: !on, hide_news_ticker: !on };
      c.onUpdateScene(null, patch);
      mirror({ scenes: c.scenes.map((s) => ({ ...s, ...patch })) });
    },
    transcript(text) {
      const active = c.scenes.find((s) => s.scene_id === c.activeSceneId) ?? c.scenes[0];
      if (active) c.onUpdateScene(active.scene_id, { voice_transcript: text, summary_text: text });
    },
  };
}
