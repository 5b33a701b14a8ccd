'use client';
// The images tab's page, loaded on demand; its own screens replace the frame here.
import { TabFramePage } from './TabFramePage';

export default function ImagesTabPage() {
  return <TabFramePage tab="images" />;
}
