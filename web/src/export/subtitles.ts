// Whether captions are burnt into the export, and in which mode.
import type { SubtitleMode } from './types';

export interface SubtitleInput {
  exportSubtitles?: boolean;
  /** The studio's caption visibility, used when `exportSubtitles` is absent. */
  showSubtitlesFallback?: boolean;
  subtitleMode?: string;
  captionSegments?: unknown[];
  whisperOriginalSegments?: unknown[];
  whisperTranslatedSegments?: unknown[];
}

export interface SubtitleExport {
  exportSubtitles: boolean;
  subtitleMode: SubtitleMode;
  captionSegments: unknown[];
  whisperOriginalSegments: unknown[];
  whisperTranslatedSegments: unknown[];
}

export function resolveSubtitleExport(input: SubtitleInput): SubtitleExport {
  const asked = input.exportSubtitles ?? input.showSubtitlesFallback ?? true;
  const mode = input.subtitleMode;
  const on = asked !== false && mode !== 'none' && mode !== 'off';
  if (!on) {
    return {
      exportSubtitles: false,
      subtitleMode: 'none',
      captionSegments: [],
      whisperOriginalSegments: [],
      whisperTranslatedSegments: [],
    };
  }
  return {
    exportSubtitles: true,
    subtitleMode: mode === 'original' || mode === 'translated' ? mode : 'bilingual',
    captionSegments: input.captionSegments ?? [],
    whisperOriginalSegments: input.whisperOriginalSegments ?? [],
    whisperTranslatedSegments: input.whisperTranslatedSegments ?? [],
  };
}
