// Whether captions are burnt into the export, and in which mode.
import type { SubtitleExport, SubtitleInput } from './types';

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
