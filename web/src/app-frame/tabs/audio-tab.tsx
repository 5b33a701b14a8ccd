'use client';
// The audio tab's page, loaded on demand.
import { AiAudioTab } from '@/audio-tab/AiAudioTab';

export default function AudioTabPage() {
  return <AiAudioTab />;
}
