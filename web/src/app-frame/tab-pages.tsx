'use client';

import dynamic from 'next/dynamic';
import type { ComponentType } from 'react';
import type { StudioTab } from './AppProvider';

/** What the page root gives every tab page. */
export interface TabPageProps {
  /** Opens a project in the studio of the video tab. */
  openProject: (projectId: string) => void;
  /** Puts a library sound into the video of the video tab. */
  useAudioInVideo: (audioUrl: string, audioName: string) => void;
}

/** Shown while a tab's code is being loaded. */
function TabLoading() {
  return <div className="min-h-[calc(100vh-4rem)]" data-tab-loading="" aria-busy="true" />;
}

// Each tab is its own chunk, loaded when first shown, so the heavy screens
// (players, editors, demuxers) never weigh on the first screen.
export const TAB_PAGES: Record<StudioTab, ComponentType<TabPageProps>> = {
  video: dynamic(() => import('./tabs/video-tab'), { loading: TabLoading }),
  audio: dynamic(() => import('./tabs/audio-tab'), { loading: TabLoading }),
  images: dynamic(() => import('./tabs/images-tab'), { loading: TabLoading }),
  library: dynamic(() => import('./tabs/library-tab'), { loading: TabLoading }),
};
