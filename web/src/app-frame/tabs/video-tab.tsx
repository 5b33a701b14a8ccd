'use client';
// The video tab's page, loaded on demand: the AI video tab with its home, the
// wizard and the studio editor (an 'open-project' hand-off opens there), and
// the catalogue's gallery, template dialog and compact editor in its slots.
import { AiVideoTab } from '@/ai-video/AiVideoTab';
import { catalogueSlots } from '@/ai-video/catalogue-slots';

export default function VideoTabPage() {
  return <AiVideoTab slots={catalogueSlots} />;
}
