'use client';
// The library tab's page, loaded on demand; its own screens replace the frame here.
import { TabFramePage } from './TabFramePage';

export default function LibraryTabPage() {
  return <TabFramePage tab="library" />;
}
