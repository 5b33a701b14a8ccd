// A slide module's editor: the slide's animation and the module read from
// the cloud when the module or the slide changes, and the language tracks'
// synchronisation.
import { useCallback, useEffect, useState } from 'react';
import { fennickService } from '@/cloud/service';
import type { VoiceEntry } from './header-rules';
import { scaleScenesToLength } from './header-rules';
import type { StudioScene } from './scene-rules';
import { entryLanguage, moduleSlide, slideAnimation, slidePickerEntries, slideVoiceEntries, speakerScene, syncedScenes, type SlideAnimation, type SlideEntry } from './slide-rules';

type Json = Record<string, unknown>;

export interface SlideModuleOptions {
  moduleId?: string;
  slideIndex: number;
  /** The project brought scenes of its own (a speaker-text scene is only made without). */
  hasOwnScenes: boolean;
  onAnimation: (a: SlideAnimation) => void;
}

export function useStudioSlideModule({ moduleId, slideIndex: initialIndex, hasOwnScenes, onAnimation }: SlideModuleOptions) {
  const [slideIndex, setSlideIndex] = useState(initialIndex);
  const [module, setModule] = useState<Json | null>(null);
  const [moduleRead, setModuleRead] = useState(false);
  useEffect(() => setSlideIndex(initialIndex), [initialIndex]);

  useEffect(() => {
    if (!moduleId) return;
    let live = true;
    setModuleRead(false);
    void fennickService
      .getSlideModule(moduleId)
      .then((m) => live && setModule(m))
      .catch((e) => {
        console.warn('[Studio] module read failed:', e instanceof Error ? e.message : e);
        if (live) setModule(null);
      })
      .finally(() => live && setModuleRead(true));
    return () => {
      live = false;
    };
  }, [moduleId]);

  // the slide's animation waits for the module, whose speaker text stands in for a slide without one
  useEffect(() => {
    if (!moduleId || !moduleRead) return;
    let live = true;
    void fennickService
      .getSlideAnimation(moduleId, slideIndex)
      .catch((e) => {
        console.warn('[Studio] slide animation read failed:', e instanceof Error ? e.message : e);
        return {} as Json;
      })
      .then((answer) => {
        if (!live) return;
        const a = slideAnimation(answer);
        if (a) onAnimation(a);
        else if (!hasOwnScenes) onAnimation({ scenes: [speakerScene(moduleSlide(module, slideIndex), slideIndex)] });
      });
    return () => {
      live = false;
    };
    // onAnimation is the caller's latest; a new one alone does not read again
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [moduleId, moduleRead, slideIndex]);

  const slides: SlideEntry[] = moduleId ? slidePickerEntries(module) : [];
  const voiceEntries = useCallback((playingUrl: string) => slideVoiceEntries(moduleSlide(module, slideIndex), playingUrl), [module, slideIndex]);

  /** Scenes following a chosen language track: the cloud's times, else scaled to its length. */
  const syncScenes = useCallback(
    async (scenes: StudioScene[], entry: VoiceEntry, lengthSec: number | undefined): Promise<StudioScene[]> => {
      if (moduleId) {
        try {
          const synced = syncedScenes(scenes, await fennickService.syncLanguageTimeline(moduleId, slideIndex, entryLanguage(entry)));
          if (synced) return synced;
        } catch (e) {
          console.warn('[Studio] timeline sync failed, scaling:', e instanceof Error ? e.message : e);
        }
      }
      return lengthSec ? scaleScenesToLength(scenes, lengthSec) : scenes;
    },
    [moduleId, slideIndex],
  );

  return { slideIndex, setSlideIndex, slides, voiceEntries, syncScenes, isModule: !!moduleId };
}
