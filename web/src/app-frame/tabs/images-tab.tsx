'use client';
// The images tab's page, loaded on demand.
import { ImageStudioTab } from '@/image-tab/ImageStudioTab';

export default function ImagesTabPage() {
  return <ImageStudioTab />;
}
