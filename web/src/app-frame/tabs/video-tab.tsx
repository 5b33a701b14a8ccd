'use client';
// The video tab's page, loaded on demand: the AI video tab with its home, the
// wizard and the studio editor (an 'open-project' hand-off opens there).
import { AiVideoTab } from '@/ai-video/AiVideoTab';

export default function VideoTabPage() {
  return <AiVideoTab />;
}
