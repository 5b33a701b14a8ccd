'use client';
// The library tab's page, loaded on demand (given the page root's tab actions).
import { LibraryTab } from '@/library-tab/LibraryTab';
import { MusicLibraryBrowserSlot } from '@/library-tab/music-slot';

interface LibraryTabPageProps {
  openProject: (projectId: string) => void;
  useAudioInVideo: (audioUrl: string, audioName: string) => void;
}

export default function LibraryTabPage({ openProject, useAudioInVideo }: LibraryTabPageProps) {
  return <LibraryTab onOpenProject={openProject} onUseAudioInVideo={useAudioInVideo} MusicBrowser={MusicLibraryBrowserSlot} />;
}
