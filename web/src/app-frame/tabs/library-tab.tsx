'use client';
// The library tab's page, loaded on demand.
import { LibraryTab } from '@/library-tab/LibraryTab';
import { MusicLibraryBrowserSlot } from '@/library-tab/music-slot';
import type { TabPageProps } from '../tab-pages';

export default function LibraryTabPage({ openProject, useAudioInVideo }: TabPageProps) {
  return <LibraryTab onOpenProject={openProject} onUseAudioInVideo={useAudioInVideo} MusicBrowser={MusicLibraryBrowserSlot} />;
}
