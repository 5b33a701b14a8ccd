'use client';
// The video tab's page, loaded on demand; its own screens replace the frame here.
import { TabFramePage } from './TabFramePage';

export default function VideoTabPage() {
  return <TabFramePage tab="video" />;
}
