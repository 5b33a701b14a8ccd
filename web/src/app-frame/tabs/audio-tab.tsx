'use client';
// The audio tab's page, loaded on demand; its own screens replace the frame here.
import { TabFramePage } from './TabFramePage';

export default function AudioTabPage() {
  return <TabFramePage tab="audio" />;
}
