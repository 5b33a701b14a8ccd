// The video tools load with the screen that opens them, never on first load.
import dynamic from 'next/dynamic';

export const VideoToolsScreen = dynamic(() => import('./VideoTools'), { ssr: false });
export type { VideoToolsProps } from './VideoTools';
